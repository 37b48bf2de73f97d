/*
 * Formats the caller's program name and the build's version macro into a fixed notice of several
 * lines that ends in a newline.
 */
#include "base/VersionText.h"

#include <fmt/format.h>

namespace dorvane {

std::string VersionText(std::string_view program) {
    return fmt::format(
        "{} (Dorvane) {}\n"
        "Copyright (C) 2026 Velloran\n"
        "License Apache-2.0: Apache License, Version 2.0 <https://www.apache.org/licenses/LICENSE-2.0>\n"
        "This is free software: you are free to change and redistribute it.\n"
        "There is NO WARRANTY, to the extent permitted by law.\n",
        program, DORVANE_VERSION);
}

} // namespace dorvane
