#pragma once
// Choosing found files by name on the command line: a plain name matches whole, letter
// case aside; a pattern with *, ? or [...] matches as a shell wildcard.

#include <string>
#include <vector>

namespace dorvane::cli {

// True when name matches one of the patterns.
bool NameMatches(const std::string& name, const std::vector<std::string>& patterns);

} // namespace dorvane::cli
