/*
 * Turns address and version text from the server into a file name and a folder under the data
 * folder, and takes the installer kind from the file extension.
 */
#include "net/UpdateFiles.h"

#include <algorithm>
#include <cctype>

namespace dorvane::net {

namespace {

constexpr std::size_t kMaxName = 255;

std::string SafeName(std::string_view name) {
    std::string out;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Control characters, DEL and both slash kinds are dropped, so the name cannot reach
        // outside its folder.
        if (u < 0x20 || u == 0x7F || c == '/' || c == '\\') continue;
        out += c;
    }
    // Leading dots and spaces are removed: "." and ".." become empty, and ".x" becomes "x".
    while (!out.empty() && (out.front() == '.' || out.front() == ' '))
        out.erase(out.begin());
    if (out.size() > kMaxName) out.resize(kMaxName);
    return out;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

} // namespace

std::string SafeDownloadName(std::string_view location) {
    location = location.substr(0, location.find_first_of("?#"));
    const auto slash = location.rfind('/');
    if (slash != std::string_view::npos) location.remove_prefix(slash + 1);
    return SafeName(location);
}

std::filesystem::path UpdateFolder(const std::filesystem::path& dataFolder, std::string_view version) {
    const std::string name = SafeName(version);
    if (dataFolder.empty() || name.empty()) return {};
    return dataFolder / "updates" / name;
}

InstallerKind KindOfInstaller(const std::filesystem::path& file) {
    // The extension is lowercased first, so ".AppImage" and ".DEB" match too.
    const std::string ext = Lower(file.extension().string());
    if (ext == ".deb") return InstallerKind::Debian;
    if (ext == ".appimage") return InstallerKind::AppImage;
    return InstallerKind::Other;
}

} // namespace dorvane::net
