/*
 * Reads REGEDIT4 text into an ordered list of keys, each holding named typed values, and writes
 * such a list back out as text. Parse walks the text one line at a time through LineReader and
 * needs the header first. For each bracketed section it opens or reuses a key through CreateKey,
 * and it turns each value line into a RegValue through TakeQuoted and ParseData, joining continued
 * hex lines first. Serialize writes keys in stored order and hands each value to AppendValue,
 * which picks quoted, dword or hex form and wraps hex lines. Names and key paths compare without
 * regard to ASCII case throughout.
 */
#include "app/RegDocument.h"

#include "base/Utf16.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

namespace dorvane {

namespace {

// Parse compares the trimmed first line with this exactly, so case matters here, unlike in names;
// Serialize writes it followed by one blank line.
constexpr std::string_view kHeader = "REGEDIT4";
// regedit wraps long hex data so that no line passes 80 columns.
constexpr std::size_t kHexLineWidth = 77;

// Only ASCII letters fold; bytes of UTF-8 sequences pass through, so non-ASCII names must match
// byte for byte.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualsNoCase(s.substr(0, prefix.size()), prefix);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    return s;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view Trim(std::string_view s) {
    return TrimLeft(TrimRight(s));
}

std::optional<unsigned> HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return std::nullopt;
}

// 1 to 8 hex digits, the whole of s.
std::optional<std::uint32_t> ParseHex32(std::string_view s) {
    // At most 8 digits keeps the four-bit shifts within 32 bits; no blanks, sign or 0x prefix are
    // accepted, so "1A" gives 0x1A while " 1A" fails.
    if (s.empty() || s.size() > 8) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : s) {
        auto d = HexDigit(c);
        if (!d) return std::nullopt;
        v = (v << 4) | *d;
    }
    return v;
}

// Comma-separated bytes of one or two hex digits; a trailing comma is tolerated.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(std::string_view s) {
    std::vector<std::uint8_t> out;
    s = Trim(s);
    while (!s.empty()) {
        const std::size_t comma = s.find(',');
        const std::string_view token = Trim(s.substr(0, comma));
        // A three-digit token such as "100" is rejected rather than cut to a byte; an empty token
        // between two commas fails in ParseHex32. Empty input, as after a bare "hex:", gives an
        // empty byte list.
        if (token.size() > 2) return std::nullopt;
        auto v = ParseHex32(token);
        if (!v) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(*v));
        if (comma == std::string_view::npos) break;
        s = TrimLeft(s.substr(comma + 1));
    }
    return out;
}

// A quoted string with \\ and \" escapes at the front of s; s is left after the closing quote.
std::optional<std::string> TakeQuoted(std::string_view& s) {
    // On failure s is left untouched; a backslash before any other character is kept together with
    // that character.
    if (s.empty() || s.front() != '"') return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return out;
        }
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) c = s[++i];
        out.push_back(c);
    }
    return std::nullopt;
}

// Chooses the form by the first characters: a quoted string, "dword:" with up to 8 hex digits,
// "hex:" for binary, or "hex(t):" with the type t in hex; anything else fails, as does anything
// but blanks after a closing quote.
std::optional<RegValue> ParseData(std::string_view s) {
    if (!s.empty() && s.front() == '"') {
        auto text = TakeQuoted(s);
        if (!text || !Trim(s).empty()) return std::nullopt;
        return RegValue::String(std::move(*text));
    }
    if (StartsWithNoCase(s, "dword:")) {
        auto v = ParseHex32(Trim(s.substr(6)));
        if (!v) return std::nullopt;
        return RegValue::Dword(*v);
    }
    std::uint32_t type = kRegBinary;
    if (StartsWithNoCase(s, "hex:")) {
        s.remove_prefix(4);
    } else if (StartsWithNoCase(s, "hex(")) {
        // "hex():" leaves an empty type, which ParseHex32 rejects.
        const std::size_t close = s.find("):");
        if (close == std::string_view::npos) return std::nullopt;
        auto t = ParseHex32(s.substr(4, close - 4));
        if (!t) return std::nullopt;
        type = *t;
        s.remove_prefix(close + 2);
    } else {
        return std::nullopt;
    }
    auto bytes = ParseHexBytes(s);
    if (!bytes) return std::nullopt;
    // hex(1) data becomes the same String value a quoted line gives, which is how AppendValue's
    // hex(1) form for texts with line breaks reads back; every other type, hex(2) included, keeps
    // its raw bytes.
    if (type == kRegSz) return RegValue::String(DecodeRegText(*bytes));
    return RegValue::Bytes(std::move(*bytes), type);
}

// Splits text at '\n', drops one '\r' before it and counts lines from 1; after Next, Number is the
// line just returned.
class LineReader {
  public:
    explicit LineReader(std::string_view text) : text_(text) {}

    bool Next(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
        line = text_.substr(pos_, end - pos_);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // May step one past the end; the next call then returns false, so a final newline adds no
        // empty line.
        pos_ = end + 1;
        ++number_;
        return true;
    }
    int Number() const { return number_; }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int number_ = 0;
};

std::string Quote(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// lineStart is where the current output line began, so the first line's width includes the value
// name and type prefix; before each byte a break is made if "xx," would take the line past 77
// columns.
void AppendHex(std::string& out, std::size_t lineStart, std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (out.size() - lineStart + 3 > kHexLineWidth) {
            out += "\\\n  ";
            // The continuation starts with two spaces; setting lineStart two bytes back counts
            // them in the new line's width.
            lineStart = out.size() - 2;
        }
        out += fmt::format("{:02x}", bytes[i]);
        if (i + 1 < bytes.size()) out.push_back(',');
    }
}

void AppendValue(std::string& out, const RegNamedValue& nv) {
    const std::size_t lineStart = out.size();
    out += nv.name.empty() ? std::string("@") : Quote(nv.name);
    out.push_back('=');
    const RegValue& v = nv.value;
    if (v.type == kRegSz) {
        // The registry ends a text at its first zero; a line break cannot sit in quotes.
        const std::string_view text(v.text.data(), std::min(v.text.size(), v.text.find('\0')));
        // A text with CR or LF is written as hex(1) bytes of its characters plus a terminating
        // zero; DecodeRegText reads that back as single-byte text, because no zero comes before
        // the last byte.
        if (text.find_first_of("\r\n") == std::string_view::npos) {
            out += Quote(text);
        } else {
            std::vector<std::uint8_t> bytes(text.begin(), text.end());
            bytes.push_back(0);
            out += "hex(1):";
            AppendHex(out, lineStart, bytes);
        }
    } else if (v.type == kRegDword && v.data.size() == 4) {
        // Little-endian: bytes 78,56,34,12 give dword:12345678. The top byte is widened to 32 bits
        // before its shift by 24 so that the shift cannot reach the sign bit of an int.
        out += fmt::format("dword:{:08x}", v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) |
                                               (static_cast<std::uint32_t>(v.data[3]) << 24));
    } else {
        // Binary gets the plain "hex:" prefix and any other type its number in lowercase hex, type
        // 11 giving "hex(b):", which ParseData reads back.
        out += v.type == kRegBinary ? std::string("hex:") : fmt::format("hex({:x}):", v.type);
        AppendHex(out, lineStart, v.data);
    }
    out.push_back('\n');
}

} // namespace

RegValue RegValue::String(std::string s) {
    return RegValue{kRegSz, std::move(s), {}};
}

// Stored least significant byte first, so 0x12345678 gives 78,56,34,12, the order AppendValue
// reads back.
RegValue RegValue::Dword(std::uint32_t v) {
    return RegValue{kRegDword,
                    {},
                    {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                     static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)}};
}

RegValue RegValue::Bytes(std::vector<std::uint8_t> bytes, std::uint32_t type) {
    return RegValue{type, {}, std::move(bytes)};
}

// UTF-16 is assumed when the length is even and at least 2 and a zero byte comes before the last
// byte: "A\0B\0\0\0" qualifies through its second byte, while the odd-length "AB\0" does not.
std::string DecodeRegText(std::span<const std::uint8_t> bytes) {
    std::string out;
    // Single-byte text has no zero before its terminator; UTF-16 of almost any text does.
    const bool utf16 = bytes.size() >= 2 && bytes.size() % 2 == 0 &&
                       std::find(bytes.begin(), bytes.end() - 1, 0) != bytes.end() - 1;
    // Single-byte text stops at its first zero, or at the end when there is none.
    if (!utf16) {
        for (std::uint8_t b : bytes) {
            if (b == 0) break;
            out.push_back(static_cast<char>(b));
        }
        return out;
    }
    // Counts 16-bit units up to the first all-zero unit or the end, so only the characters before
    // the terminator go to AppendUtf16Le.
    std::size_t units = 0;
    while (units < bytes.size() / 2 && (bytes[2 * units] | bytes[2 * units + 1]) != 0)
        ++units;
    AppendUtf16Le(ByteReader(bytes.data(), units * 2), out);
    return out;
}

const RegValue* RegKey::Find(std::string_view name) const {
    for (const RegNamedValue& nv : values_)
        if (EqualsNoCase(nv.name, name)) return &nv.value;
    return nullptr;
}

// Set is the only way a value is added and it replaces any match, so no key holds two names that
// differ only in ASCII case; a replaced value keeps its place and its first spelling.
void RegKey::Set(std::string_view name, RegValue value) {
    for (RegNamedValue& nv : values_) {
        if (EqualsNoCase(nv.name, name)) {
            nv.value = std::move(value);
            return;
        }
    }
    values_.push_back({std::string(name), std::move(value)});
}

bool RegKey::Remove(std::string_view name) {
    for (auto it = values_.begin(); it != values_.end(); ++it) {
        if (EqualsNoCase(it->name, name)) {
            values_.erase(it);
            return true;
        }
    }
    return false;
}

const RegKey* RegDocument::FindKey(std::string_view path) const {
    for (const RegKey& key : keys_)
        if (EqualsNoCase(key.Path(), path)) return &key;
    return nullptr;
}

// A path that already exists, compared without case, is returned as it is. A new key goes before
// the first key whose path starts with path plus a backslash, else at the end: with keys [A\B\C],
// CreateKey("A\B") puts A\B first.
RegKey& RegDocument::CreateKey(std::string_view path) {
    for (RegKey& key : keys_)
        if (EqualsNoCase(key.Path(), path)) return key;
    const std::string childPrefix = std::string(path) + '\\';
    auto at = std::find_if(keys_.begin(), keys_.end(),
                           [&](const RegKey& key) { return StartsWithNoCase(key.Path(), childPrefix); });
    // Inserting may move the vector's keys, so references from earlier calls must not be kept
    // across a call.
    return *keys_.insert(at, RegKey(std::string(path)));
}

RegParseResult RegDocument::Parse(std::string_view text) {
    RegParseResult result;
    // A UTF-8 byte order mark is skipped so the header can still match.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    LineReader lines(text);
    std::string_view line;
    if (!lines.Next(line) || Trim(line) != kHeader) {
        result.error = RegParseError::NoHeader;
        result.line = 1;
        return result;
    }
    // Any bad line discards every key read so far, so a caller never gets part of a file; the line
    // reported is the last one read, which for joined hex data is its last continuation line.
    auto fail = [&] {
        result.document = RegDocument();
        result.error = RegParseError::BadLine;
        result.line = lines.Number();
        return result;
    };
    RegKey* key = nullptr;
    while (lines.Next(line)) {
        line = Trim(line);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            // "[-key]" deletes a key in an import file; a stored file never has one.
            if (line.size() < 3 || line.back() != ']' || line[1] == '-') return fail();
            // The pointer stays valid until the next section line, since only CreateKey changes
            // keys_ and it is called only here. The text between the brackets is used untrimmed.
            key = &result.document.CreateKey(line.substr(1, line.size() - 2));
            continue;
        }
        if (key == nullptr) return fail();
        std::string name;
        // The default value and a quoted empty name both end up with an empty name.
        if (line.front() == '@') {
            line.remove_prefix(1);
        } else {
            auto quoted = TakeQuoted(line);
            if (!quoted) return fail();
            name = std::move(*quoted);
        }
        line = TrimLeft(line);
        if (line.empty() || line.front() != '=') return fail();
        line = TrimLeft(line.substr(1));
        std::string data(line);
        // Only hex data may continue: while it ends in a backslash, the backslash is dropped and
        // the trimmed next line appended. A backslash on the file's last line stays and makes
        // ParseHexBytes fail.
        if (StartsWithNoCase(data, "hex")) {
            std::string_view next;
            while (!data.empty() && data.back() == '\\' && lines.Next(next)) {
                data.pop_back();
                data += Trim(next);
            }
        }
        auto value = ParseData(data);
        if (!value) return fail();
        // A repeated name in one section replaces the earlier value, which keeps its place.
        key->Set(name, std::move(*value));
    }
    return result;
}

// Every key is written, even one with no values, each followed by a blank line.
std::string RegDocument::Serialize() const {
    std::string out = std::string(kHeader) + "\n\n";
    for (const RegKey& key : keys_) {
        out += '[' + key.Path() + "]\n";
        for (const RegNamedValue& nv : key.Values())
            AppendValue(out, nv);
        out.push_back('\n');
    }
    return out;
}

} // namespace dorvane
