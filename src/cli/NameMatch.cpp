#include "cli/NameMatch.h"

#include <algorithm>
#include <fnmatch.h>

namespace dorvane::cli {

namespace {

// ASCII letters only, as tolower does for single bytes of UTF-8 text; inline, since a
// saved scan asks this of every name it holds.
constexpr char Folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

NameMatcher::NameMatcher(const std::vector<std::string>& patterns) {
    for (const auto& p : patterns) {
        if (p.find_first_of("*?[") != std::string::npos) {
            globs_.push_back(p);
        } else {
            std::string word = p;
            std::transform(word.begin(), word.end(), word.begin(), Folded);
            words_.push_back(std::move(word));
        }
    }
}

bool NameMatcher::operator()(std::string_view name) const {
    for (const auto& w : words_)
        if (std::search(name.begin(), name.end(), w.begin(), w.end(),
                        [](char a, char b) { return Folded(a) == b; }) != name.end())
            return true;
    if (globs_.empty()) return false;
    const std::string text(name); // fnmatch reads up to a NUL
    for (const auto& g : globs_)
        if (::fnmatch(g.c_str(), text.c_str(), FNM_CASEFOLD) == 0) return true;
    return false;
}

} // namespace dorvane::cli
