#pragma once
// Choosing found files by name on the command line, the same in every verb: a pattern
// with *, ? or [...] matches the whole name as a shell wildcard; a plain word matches as
// a part of the name. Letter case aside in both, as FAT and NTFS compare names.

#include <string>
#include <string_view>
#include <vector>

namespace dorvane::cli {

class NameMatcher {
  public:
    explicit NameMatcher(const std::vector<std::string>& patterns);
    // True when name matches one of the patterns.
    bool operator()(std::string_view name) const;

  private:
    std::vector<std::string> globs_;
    std::vector<std::string> words_; // ASCII letters folded to lower case
};

} // namespace dorvane::cli
