/*
 * Makes names read from a disk into single path components and fits them within kMaxNameBytes.
 * SafeComponent replaces separators and control characters and, only when the result is too long,
 * splits off the extension and shortens it through FitName. SuffixedName, PartialName and
 * NumberedName pass a suffix or tag to FitName the same way. FitName cuts through Prefix, which
 * never splits a UTF-8 sequence, and FolderComponents applies SafeComponent to each folder of a
 * drive path.
 */
#include "app/SafeName.h"

#include <fmt/format.h>

#include "base/Utf8.h"

namespace dorvane {

namespace {

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Longest prefix of s within max bytes that does not end inside a UTF-8 sequence.
std::string_view Prefix(std::string_view s, std::size_t max) {
    if (s.size() <= max) return s;
    // s[cut] is the first byte dropped; if it continues a sequence, cut steps back to that
    // sequence's first byte. For "aé" (61 C3 A9) and max 2, s[2] is a continuation byte, so the
    // result is "a".
    std::size_t cut = max;
    // A sequence is at most 4 bytes; invalid runs are simply cut.
    for (int i = 0; i < 3 && cut > 0 && IsContinuation(s[cut]); ++i)
        --cut;
    // Still inside a run after three steps means no valid sequence, so the cut stays at max.
    if (IsContinuation(s[cut])) cut = max;
    return s.substr(0, cut);
}

} // namespace

NameParts SplitExtension(std::string_view name) {
    // The last dot starts the extension: "a.tar.gz" gives ".gz", and ".bashrc" gives an empty
    // stem.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot)};
}

std::string FitName(std::string_view stem, std::string_view tag, std::string_view ext, std::size_t maxBytes) {
    std::string out;
    if (stem.size() + tag.size() + ext.size() <= maxBytes) {
        out.reserve(stem.size() + tag.size() + ext.size());
        out.append(stem).append(tag).append(ext);
        return out;
    }
    // This case needs room for at least one stem byte: a 300-byte stem with tag "(2)" and ".txt"
    // keeps 248 stem bytes.
    if (tag.size() + ext.size() < maxBytes) {
        out.append(Prefix(stem, maxBytes - tag.size() - ext.size())).append(tag).append(ext);
        return out;
    }
    // The extension cannot be kept whole: treat it as part of the stem.
    std::string whole(stem);
    whole.append(ext);
    out.append(Prefix(whole, maxBytes - std::min(tag.size(), maxBytes))).append(tag);
    return out;
}

std::string SafeComponent(std::string_view name) {
    if (name == ".") return "_";
    if (name == "..") return "__";
    const std::string valid = ValidUtf8(name);
    std::string s;
    s.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const auto c = static_cast<unsigned char>(valid[i]);
        // Valid UTF-8 writes U+0080..U+009F as C2 followed by 80..9F; both bytes become one "_".
        if (c == 0xC2 && i + 1 < valid.size() && static_cast<unsigned char>(valid[i + 1]) < 0xA0) {
            s += '_'; // U+0080..U+009F, the C1 controls
            ++i;
        } else {
            s += c == '/' || c == '\\' || c < 0x20 || c == 0x7F ? '_' : valid[i];
        }
    }
    if (s.size() <= kMaxNameBytes) return s;
    const NameParts parts = SplitExtension(s);
    return FitName(parts.stem, {}, parts.ext);
}

std::string SuffixedName(std::string_view safeName, std::string_view suffix) {
    return FitName(safeName, {}, suffix);
}

std::string PartialName(std::string_view safeName) {
    return SuffixedName(safeName, ".partial");
}

// "report.pdf" with 2 gives "report(2).pdf".
std::string NumberedName(std::string_view safeName, unsigned n) {
    const NameParts parts = SplitExtension(safeName);
    const std::string tag = fmt::format("({})", n);
    return FitName(parts.stem, tag, parts.ext);
}

std::vector<std::string> FolderComponents(std::string_view folderText) {
    std::vector<std::string> out;
    // The first three characters are dropped as the drive part whatever they are, so "C:\" alone
    // yields no folders.
    if (folderText.size() <= 3) return out;
    std::string_view rest = folderText.substr(3); // "C:\"
    if (!rest.empty() && (rest.back() == '\\' || rest.back() == '/')) rest.remove_suffix(1);
    while (!rest.empty() && out.size() < kMaxFolderDepth) {
        // Only backslashes split; a forward slash inside a part becomes "_" in SafeComponent, and
        // an empty part from a doubled backslash is dropped. The depth cap counts only kept
        // folders.
        const std::size_t sep = rest.find('\\');
        const std::string_view part = rest.substr(0, sep);
        std::string safe = SafeComponent(part);
        if (!safe.empty()) out.push_back(std::move(safe));
        if (sep == std::string_view::npos) break;
        rest.remove_prefix(sep + 1);
    }
    return out;
}

} // namespace dorvane
