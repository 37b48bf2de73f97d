#pragma once
// In-memory model of a REGEDIT4 text file: keys as sections, typed values in file order.
// Values and keys this program does not know are carried through a save unchanged.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dorvane {

// Value types as the registry numbers them.
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;

struct RegValue {
    std::uint32_t type = kRegSz;
    std::string text;               // kRegSz: the characters (UTF-8), no terminating zero
    std::vector<std::uint8_t> data; // every other type: the bytes as stored

    static RegValue String(std::string s);
    static RegValue Dword(std::uint32_t v);
    static RegValue Bytes(std::vector<std::uint8_t> bytes, std::uint32_t type = kRegBinary);

    bool operator==(const RegValue&) const = default;
};

// Characters of string data stored as bytes (hex(1), hex(2)): UTF-16LE as the registry
// keeps them, or single-byte text as old exports have it; ends at the first zero.
std::string DecodeRegText(std::span<const std::uint8_t> bytes);

struct RegNamedValue {
    std::string name; // empty for the key's default value ("@")
    RegValue value;

    bool operator==(const RegNamedValue&) const = default;
};

class RegKey {
  public:
    explicit RegKey(std::string path) : path_(std::move(path)) {}

    const std::string& Path() const { return path_; }
    const std::vector<RegNamedValue>& Values() const { return values_; }

    // Names compare without regard to ASCII case, as the registry does.
    const RegValue* Find(std::string_view name) const;
    // Replaces a value in place, or appends a new one.
    void Set(std::string_view name, RegValue value);
    // Drops a value; false when there was none of that name.
    bool Remove(std::string_view name);

    bool operator==(const RegKey&) const = default;

  private:
    std::string path_;
    std::vector<RegNamedValue> values_;
};

enum class RegParseError { None, NoHeader, BadLine, TooLarge };

struct RegParseResult;

class RegDocument {
  public:
    // Whole text of a file, "REGEDIT4" first. Comment lines (";") are accepted and dropped.
    static RegParseResult Parse(std::string_view text);
    std::string Serialize() const;

    const std::vector<RegKey>& Keys() const { return keys_; }
    const RegKey* FindKey(std::string_view path) const;
    // Finds or adds the key; a new key goes before its own sub-keys.
    RegKey& CreateKey(std::string_view path);

    bool operator==(const RegDocument&) const = default;

  private:
    std::vector<RegKey> keys_;
};

struct RegParseResult {
    RegDocument document;
    RegParseError error = RegParseError::None;
    int line = 0; // 1-based line of the error
};

} // namespace dorvane
