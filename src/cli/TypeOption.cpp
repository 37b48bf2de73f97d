/*
 * Turns the --types text into a 32-bit mask. A text that starts with a digit is read whole as one
 * number. Any other text is split at commas, and each word is matched with case ignored, first
 * against the group names and then against the extensions of the standard registry's entries, with
 * the masks ORed together. The first word that matches nothing stops the parse and puts its
 * message in error.
 */
#include "cli/TypeOption.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "smartscan/SmartScan.h"
#include "smartscan/TypeMask.h"

namespace dorvane::cli {

namespace {

struct GroupWord {
    std::string_view word;
    std::uint32_t mask;
};

// Group names are tried before extensions, so a word that is both a group name and an extension
// takes the group's mask.
constexpr GroupWord kGroups[] = {
    {"ALL", kMaskAllTypes},          {"IMAGES", kMaskImages},     {"OFFICE", kMaskMsOffice},
    {"OPENOFFICE", kMaskOpenOffice}, {"ARCHIVES", kMaskArchives}, {"PDF", kMaskOtherDocs},
};

std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

std::optional<std::uint32_t> WordMask(std::string_view word) {
    const std::string w = Upper(word);
    for (const GroupWord& g : kGroups)
        if (w == g.word) return g.mask;
    // An extension gives the single bit of its typeId. For example, typeId 3 gives 0x8. A typeId
    // outside 1..31 is never matched, because its bit would not fit the 32-bit mask.
    for (const auto& e : StandardRegistry().Entries())
        for (std::string_view ext : e.info.extensions)
            if (w == ext && e.info.typeId > 0 && e.info.typeId < 32) return std::uint32_t{1} << e.info.typeId;
    return std::nullopt;
}

} // namespace

std::optional<std::uint32_t> ParseTypeMask(const std::string& text, std::string& error) {
    if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
        errno = 0;
        char* end = nullptr;
        // Base 0 reads "0x1F" as hex and a leading 0 as octal. The whole text must be used, so
        // "12abc" is refused.
        const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
        if (errno == 0 && end && *end == '\0' && v <= 0xFFFFFFFFull) return static_cast<std::uint32_t>(v);
        error = "\"" + text + "\" is not a type mask (a number up to 0xFFFFFFFF)";
        return std::nullopt;
    }
    std::uint32_t mask = 0;
    std::size_t from = 0;
    // Running until from equals size also makes the text after the last comma a word. For
    // "jpg,pdf": word "jpg", from=4; then find gives npos, clamped to 7, word "pdf", from=8, and
    // the loop ends. An empty text or a trailing comma looks up an empty word.
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const std::string_view word = std::string_view(text).substr(from, comma - from);
        const auto m = WordMask(word);
        if (!m) {
            error =
                "unknown file type \"" + std::string(word) +
                "\" (images, office, openoffice, archives, pdf, all, an extension such as jpg, or a mask)";
            return std::nullopt;
        }
        mask |= *m;
        from = comma + 1;
    }
    return mask;
}

} // namespace dorvane::cli
