/*
 * Writes JSON text straight into a caller's string. JsonObject adds '{' when it is constructed.
 * Each field method goes through Key, which puts a comma before every key except the first, and
 * then appends the value. End appends the closing '}'. Keys and texts pass through
 * AppendJsonString, which escapes them and, when any byte is 0x80 or above, runs them through
 * ValidUtf8 first.
 */
#include "base/JsonObject.h"

#include <fmt/format.h>

#include "base/Utf8.h"

namespace dorvane {

namespace {

void AppendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<unsigned>(c));
            else
                out += c;
        }
    }
}

bool PlainAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

} // namespace

void AppendJsonString(std::string& out, std::string_view value) {
    out += '"';
    // Text that is pure ASCII is already valid UTF-8, so it skips ValidUtf8.
    if (PlainAscii(value))
        AppendEscaped(out, value);
    else
        AppendEscaped(out, ValidUtf8(value));
    out += '"';
}

void JsonObject::Key(std::string_view key) {
    if (!first_) out_ += ',';
    first_ = false;
    AppendJsonString(out_, key);
    out_ += ':';
}

void JsonObject::Text(std::string_view key, std::string_view value) {
    Key(key);
    AppendJsonString(out_, value);
}

void JsonObject::Number(std::string_view key, std::int64_t value) {
    Key(key);
    fmt::format_to(std::back_inserter(out_), "{}", value);
}

void JsonObject::Bool(std::string_view key, bool value) {
    Key(key);
    out_ += value ? "true" : "false";
}

void JsonObject::Null(std::string_view key) {
    Key(key);
    out_ += "null";
}

void JsonObject::Texts(std::string_view key, const std::vector<std::string>& values) {
    Key(key);
    out_ += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        // A comma goes before every element except the first, and an empty vector gives [].
        if (i) out_ += ',';
        AppendJsonString(out_, values[i]);
    }
    out_ += ']';
}

} // namespace dorvane
