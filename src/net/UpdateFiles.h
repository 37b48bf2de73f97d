#pragma once
// Where a downloaded update is kept and how it is handed over.

#include <filesystem>
#include <string>
#include <string_view>

namespace dorvane::net {

// The last path segment of a download address (query and fragment dropped), reduced to a
// safe base name: no "/", NUL or control characters, not hidden, not "." or "..", at most
// 255 bytes. Empty when nothing usable is left.
std::string SafeDownloadName(std::string_view location);

// <data folder>/updates/<version>, the version made safe as a name; empty when either is
// unusable.
std::filesystem::path UpdateFolder(const std::filesystem::path& dataFolder, std::string_view version);

enum class InstallerKind { Debian, AppImage, Other };
InstallerKind KindOfInstaller(const std::filesystem::path& file);

} // namespace dorvane::net
