/*
 * Decides by extension which recovered files get a header check, and whether their first bytes
 * begin with a JPEG, PNG, GIF or BMP signature; the extension does not choose which signature is
 * required.
 */
#include "fat/FatHeaderCheck.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace dorvane {

namespace {

// Each byte goes through unsigned char so that bytes above 127 reach toupper as valid values.
std::string Upper(std::string_view s) {
    std::string u(s);
    std::transform(u.begin(), u.end(), u.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return u;
}

bool StartsWith(std::span<const std::uint8_t> head, std::initializer_list<std::uint8_t> magic) {
    // A head shorter than the signature never matches, so an empty head is refused.
    return head.size() >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin());
}

} // namespace

bool HeaderCheckedExtension(std::string_view ext) {
    const std::string u = Upper(ext);
    return u == ".JPG" || u == ".JPEG" || u == ".BMP" || u == ".PNG" || u == ".GIF";
}

bool ImageHeaderAccepted(std::span<const std::uint8_t> head, std::string_view ext) {
    // Any known picture signature will do: a misnamed picture is still a picture.
    (void)ext;
    return StartsWith(head, {0xFF, 0xD8, 0xFF}) ||
           StartsWith(head, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}) ||
           StartsWith(head, {'G', 'I', 'F', '8'}) || StartsWith(head, {'B', 'M'});
}

} // namespace dorvane
