#include <cstdio>

#include "cli/Commands.h"

namespace dorvane::cli {

void PrintError(const std::string& text) {
    std::fprintf(stderr, "dorvane-cli: %s\n", text.c_str());
}

} // namespace dorvane::cli
