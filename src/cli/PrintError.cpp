/*
 * Prints one error line to stderr with the program's prefix, making the text printable first.
 */
#include <cstdio>

#include "base/Utf8.h"
#include "cli/Commands.h"

namespace dorvane::cli {

void PrintError(const std::string& text) {
    std::fprintf(stderr, "dorvane-cli: %s\n", PrintableUtf8(text).c_str());
}

} // namespace dorvane::cli
