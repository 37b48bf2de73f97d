#pragma once
// Choosing found files by name on the command line, the same in every verb: a pattern
// with *, ? or [...] matches the whole name as a shell wildcard; a plain word matches as
// a part of the name. Letter case aside in both, as FAT and NTFS compare names.

#include <string>
#include <vector>

namespace dorvane::cli {

// True when name matches one of the patterns.
bool NameMatches(const std::string& name, const std::vector<std::string>& patterns);

} // namespace dorvane::cli
