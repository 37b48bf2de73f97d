/*
 * Reads the program's web addresses from the settings file and builds the download and help page
 * links from them. LoadWebAddresses starts from the struct's defaults and overrides them with
 * stored string values. UpdateAddress and HelpAddress then append percent-encoded query values,
 * using '?' or '&' depending on whether the stored address already has a query.
 */
#include "ui/WebAddresses.h"

#include "app/RegFile.h"
#include "app/Settings.h"

#include <cctype>

namespace dorvane::ui {

namespace {

std::string WithQuery(const std::string& base, const std::string& query) {
    // An address "page" becomes "page?ver=1". An address "page?x=1" becomes "page?x=1&ver=1".
    return base + (base.find('?') == std::string::npos ? "?" : "&") + query;
}

// Query values here are version numbers and codes; anything else is percent-encoded.
std::string Encoded(const std::string& value) {
    // Only letters, digits and ". - _" pass unchanged. Every other byte becomes %XY from its two
    // hex digits: a space (0x20) becomes "%20".
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Bytes are read as unsigned char, so isalnum gets a valid argument and c >> 4 stays within
    // 0..15 for bytes above 127.
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_')
            out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace

WebAddresses LoadWebAddresses(const RegFile& store) {
    WebAddresses a;
    RegDocument doc;
    store.Read(doc);
    // If the settings key is missing, every address keeps its default.
    if (const RegKey* key = doc.FindKey(kSettingsKey)) {
        // An empty stored download or help address is ignored, so these two links always keep an
        // address. Values of any non-string type are skipped.
        if (const RegValue* v = key->Find("updateurl"); v && v->type == kRegSz && !v->text.empty())
            a.update = v->text;
        if (const RegValue* v = key->Find("helpurl"); v && v->type == kRegSz && !v->text.empty())
            a.help = v->text;
        // The check and report addresses accept an empty stored value, which leaves them empty.
        if (const RegValue* v = key->Find("checkurl"); v && v->type == kRegSz) a.check = v->text;
        if (const RegValue* v = key->Find("bugurl"); v && v->type == kRegSz) a.bug = v->text;
    }
    return a;
}

std::string UpdateAddress(const WebAddresses& a, const std::string& version, const std::string& affiliate,
                          long day) {
    // The day is a plain number, so it needs no encoding.
    return WithQuery(a.update,
                     "ver=" + Encoded(version) + "&aff=" + Encoded(affiliate) + "&i=" + std::to_string(day));
}

std::string HelpAddress(const WebAddresses& a, const std::string& version, bool wizard) {
    // wizard is sent as "1" or "0".
    return WithQuery(a.help, "ver=" + Encoded(version) + "&wizard=" + (wizard ? "1" : "0"));
}

} // namespace dorvane::ui
