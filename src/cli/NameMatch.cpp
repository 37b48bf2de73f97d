#include "cli/NameMatch.h"

#include <algorithm>
#include <cctype>
#include <fnmatch.h>

namespace dorvane::cli {

bool NameMatches(const std::string& name, const std::vector<std::string>& patterns) {
    for (const auto& p : patterns) {
        if (p.find_first_of("*?[") != std::string::npos) {
            if (::fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
        } else if (p.size() == name.size() &&
                   std::equal(p.begin(), p.end(), name.begin(), [](char a, char b) {
                       return std::tolower(static_cast<unsigned char>(a)) ==
                              std::tolower(static_cast<unsigned char>(b));
                   })) {
            return true;
        }
    }
    return false;
}

} // namespace dorvane::cli
