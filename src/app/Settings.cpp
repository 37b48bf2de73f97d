#include "app/Settings.h"

#include "app/UserDirs.h"

#include <algorithm>
#include <string>

namespace dorvane {

namespace fs = std::filesystem;

namespace {

constexpr std::int32_t kLanguage = 10000;
constexpr std::int32_t kAllSmartScanTypes = 1048574; // bits 1 to 19

// The registry hands back at most the four bytes a number has room for.
std::int32_t ReadNumber(const RegKey& key, std::string_view name, std::int32_t def) {
    const RegValue* v = key.Find(name);
    if (v == nullptr || (v->type != kRegDword && v->type != kRegBinary)) return def;
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(4, v->data.size()); ++i)
        n |= static_cast<std::uint32_t>(v->data[i]) << (8 * i);
    return static_cast<std::int32_t>(n);
}

bool ReadBool(const RegKey& key, std::string_view name, bool def) {
    return ReadNumber(key, name, def ? 1 : 0) != 0;
}

std::string ReadText(const RegKey& key, std::string_view name, const std::string& def) {
    const RegValue* v = key.Find(name);
    if (v == nullptr) return def;
    switch (v->type) {
    case kRegSz:
        return v->text;
    case kRegExpandSz:
        return DecodeRegText(v->data);
    case kRegDword:
        return std::to_string(ReadNumber(key, name, 0));
    case kRegBinary:
        if (v->data.size() == 4) return std::to_string(ReadNumber(key, name, 0));
        return def;
    default:
        return def;
    }
}

// Trims as the rest of the program does: every control character and space.
std::string TrimText(const std::string& s) {
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    auto first = std::find_if_not(s.begin(), s.end(), blank);
    auto last = std::find_if_not(s.rbegin(), s.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

RegValue Number(std::int32_t v) {
    return RegValue::Dword(static_cast<std::uint32_t>(v));
}
RegValue Flag(bool v) {
    return RegValue::Dword(v ? 1 : 0);
}

} // namespace

SettingsStore::SettingsStore(fs::path file, std::string documentsFolder, std::string editionCode)
    : file_(std::move(file)), documents_(std::move(documentsFolder)), edition_(std::move(editionCode)) {}

SettingsStore SettingsStore::ForUser(const UserEnvironment& env, std::string editionCode) {
    return SettingsStore(ConfigFolder(env) / "Velloran" / "Dorvane.reg", DocumentsFolder(env).string(),
                         std::move(editionCode));
}

RegFileStatus SettingsStore::LoadSettings(TProgramSettings& s) const {
    s.path = documents_;
    s.kfs = true;
    RegDocument doc;
    const RegFileStatus status = file_.Read(doc);
    if (const RegKey* key = doc.FindKey(kSettingsKey)) {
        const RegKey& k = *key;
        s.chkp = ReadNumber(k, "chkp", 1);
        s.lchk = ReadNumber(k, "lchk", 0);
        s.kfs = ReadBool(k, "kfs", true);
        s.rts = ReadBool(k, "rts", true);
        s.efo = ReadBool(k, "efo", true);
        s.cft = ReadBool(k, "cft", false);
        s.ds = ReadBool(k, "ds", false);
        s.sms = ReadBool(k, "sms", false);
        s.mask1 = ReadNumber(k, "mask1", kAllSmartScanTypes);
        s.tune = ReadNumber(k, "tune", 7);
        s.rs = ReadBool(k, "rs", false);
        s.dtex = ReadBool(k, "dtex", true);
        s.sdtex = ReadBool(k, "sdtex", false);
        s.zf = ReadBool(k, "zf", false);
        s.dsp = ReadBool(k, "dsp", false);
        if (WizardStored()) s.wizard = ReadBool(k, "wizard", edition_ == "1");
        s.efs = ReadBool(k, "efs", false);
        s.log = ReadBool(k, "log", true);
        s.hex = ReadBool(k, "hex", false);
        s.efsd = ReadText(k, "efsd", {});
        s.path = TrimText(ReadText(k, "path", documents_));
        if (!IsFolder(s.path)) s.path = documents_;
        s.cw0 = ReadNumber(k, "cw0", 140);
        s.cw1 = ReadNumber(k, "cw1", 107);
    } else {
        // First start: the remaining fields keep the values they start with.
        s.chkp = 1;
        s.lchk = 0;
        s.kfs = true;
        s.rts = true;
        s.efo = true;
        s.ds = false;
        s.tune = 7;
        s.dtex = true;
        s.sdtex = true;
        s.log = true;
        s.cw0 = 140;
        s.cw1 = 107;
    }
    if (!WizardStored()) s.wizard = false;
    s.language = kLanguage;
    std::error_code ec;
    fs::create_directories(s.path, ec);
    if (ec || s.path.empty()) s.path.clear();
    return status;
}

RegFileStatus SettingsStore::SaveSettings(const TProgramSettings& s, SettingsGroup group) const {
    return file_.Update([&](RegDocument& doc) {
        RegKey& k = doc.CreateKey(kSettingsKey);
        if (group == SettingsGroup::UpdateDate) {
            k.Set("lchk", Number(s.lchk));
            return;
        }
        // The documents folder is the default anyway; a stored path stays as it was.
        if (s.path != documents_) k.Set("path", RegValue::String(s.path));
        k.Set("language", Number(s.language));
        k.Set("chkp", Number(s.chkp));
        k.Set("kfs", Flag(s.kfs));
        k.Set("rts", Flag(s.rts));
        k.Set("efo", Flag(s.efo));
        k.Set("cft", Flag(s.cft));
        k.Set("ds", Flag(s.ds));
        k.Set("sms", Flag(s.sms));
        k.Set("mask1", Number(s.mask1));
        k.Set("tune", Number(s.tune));
        k.Set("rs", Flag(s.rs));
        k.Set("dtex", Flag(s.dtex));
        k.Set("sdtex", Flag(s.sdtex));
        k.Set("zf", Flag(s.zf));
        k.Set("dsp", Flag(s.dsp));
        if (WizardStored()) k.Set("wizard", Flag(s.wizard));
        k.Set("efs", Flag(s.efs));
        k.Set("log", Flag(s.log));
        k.Set("efsd", RegValue::String(s.efsd));
        k.Set("hex", Flag(s.hex));
        k.Set("cw0", Number(s.cw0));
        k.Set("cw1", Number(s.cw1));
    });
}

} // namespace dorvane
