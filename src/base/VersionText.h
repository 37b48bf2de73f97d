#pragma once
// The "--version" text of both programs, in the GNU form: name and version, copyright,
// licence, no warranty.

#include <string>
#include <string_view>

namespace dorvane {

std::string VersionText(std::string_view program);

} // namespace dorvane
