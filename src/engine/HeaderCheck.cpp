/*
 * Tells whether a name's extension is one of the picture types the header check covers, and
 * whether a buffer starts with a known picture signature. The check handed to the scans is the
 * signature test itself, which ignores the extension.
 */
#include "engine/HeaderCheck.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>

namespace dorvane {

namespace {

bool StartsWith(const std::uint8_t* data, std::size_t size, std::initializer_list<std::uint8_t> magic) {
    return size >= magic.size() && std::equal(magic.begin(), magic.end(), data);
}

// Only a is folded to upper case, so b must already be upper case.
bool SameUpper(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == static_cast<unsigned char>(y);
           });
}

} // namespace

std::string CheckedPictureExtension(std::string_view name) {
    static constexpr std::array<std::string_view, 5> kChecked = {".JPG", ".JPEG", ".BMP", ".PNG", ".GIF"};
    // Only the text after the last dot counts: "a.jpg.txt" gives ".txt", which is not covered.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    const std::string_view ext = name.substr(dot);
    for (const std::string_view c : kChecked)
        if (SameUpper(ext, c)) return std::string(ext);
    return {};
}

// A null buffer never matches, nor one shorter than a signature; both TIFF byte orders pass
// although no TIFF extension is covered.
bool PictureSignature(const std::uint8_t* data, std::size_t size, const std::string& /*extension*/) {
    if (!data) return false;
    return StartsWith(data, size, {0xFF, 0xD8, 0xFF}) ||
           StartsWith(data, size, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}) ||
           StartsWith(data, size, {'G', 'I', 'F', '8'}) || StartsWith(data, size, {'B', 'M'}) ||
           StartsWith(data, size, {'I', 'I', 0x2A, 0x00}) || StartsWith(data, size, {'M', 'M', 0x00, 0x2A});
}

HeaderCheck SignatureHeaderCheck() {
    return PictureSignature;
}

} // namespace dorvane
