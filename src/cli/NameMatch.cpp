#include "cli/NameMatch.h"

#include <algorithm>
#include <cctype>
#include <fnmatch.h>

namespace dorvane::cli {

namespace {

bool SameLetter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

} // namespace

bool NameMatches(const std::string& name, const std::vector<std::string>& patterns) {
    for (const auto& p : patterns) {
        if (p.find_first_of("*?[") != std::string::npos) {
            if (::fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
        } else if (std::search(name.begin(), name.end(), p.begin(), p.end(), SameLetter) != name.end()) {
            return true;
        }
    }
    return false;
}

} // namespace dorvane::cli
