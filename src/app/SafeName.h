#pragma once
// Names read from a disk are data, not paths. These turn them into single path
// components that cannot climb out of, or reach past, the folder they are created in.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane {

// Longest name component Linux file systems accept, in bytes.
inline constexpr std::size_t kMaxNameBytes = 255;
// Deepest folder structure rebuilt below the target; deeper folders are left out.
inline constexpr std::size_t kMaxFolderDepth = 128;

struct NameParts {
    std::string_view stem;
    std::string_view ext; // from the last full stop, full stop included; may be empty
};
NameParts SplitExtension(std::string_view name);

// One safe component: "/", "\" and control characters (NUL, ESC, CSI, ...) become "_", "."
// and ".." become "_" and "__", bytes that are not UTF-8 become U+FFFD, and a name over
// kMaxNameBytes is shortened keeping its extension. Empty stays empty. So a report or a
// log line can name the file exactly as it was written.
std::string SafeComponent(std::string_view name);

// "<name><suffix>" (suffix safe, ".efsraw"), shortened to fit.
std::string SuffixedName(std::string_view safeName, std::string_view suffix);
// "<name>.partial", shortened to fit: a file while it is written, or one that holds only
// part of its bytes.
std::string PartialName(std::string_view safeName);

// The free-name variant "stem(n).ext" of an already safe name, shortened to fit.
std::string NumberedName(std::string_view safeName, unsigned n);

// stem + tag + ext within maxBytes: the stem is cut (never inside a UTF-8 sequence);
// an extension too long to keep is cut with it.
std::string FitName(std::string_view stem, std::string_view tag, std::string_view ext,
                    std::size_t maxBytes = kMaxNameBytes);

// The folders below the target for a record's Folder text ("C:\Docs\Old\"): the drive
// part dropped, split at backslashes, each made safe, empty ones dropped, at most
// kMaxFolderDepth of them.
std::vector<std::string> FolderComponents(std::string_view folderText);

} // namespace dorvane
