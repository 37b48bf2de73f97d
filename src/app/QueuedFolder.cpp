/*
 * Maps a drive-letter path or an absolute Linux path to a backslash-ended "X:\..." folder and the
 * device that holds it. A Linux path is normalised and matched against each usable drive's
 * normalised mount point, and the longest match is kept. FolderArgument prepares such paths in the
 * starting process.
 */
#include "app/QueuedFolder.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace dorvane {

namespace fs = std::filesystem;

namespace {

bool IsDrivePath(const std::string& s) {
    return s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

std::string Backslashed(std::string s) {
    for (char& c : s)
        if (c == '/') c = '\\';
    if (s.empty() || s.back() != '\\') s += '\\';
    return s;
}

// The part of path below mountPoint ("" for the mount point itself), or false when the
// mount point does not hold it. Both are lexically normal, without a trailing "/".
bool Below(const std::string& path, const std::string& mountPoint, std::string& rest) {
    // The root mount holds every normalised absolute path: "/home/x" leaves "home/x", and "/"
    // itself leaves "".
    if (mountPoint == "/") {
        rest = path.substr(1);
        return true;
    }
    if (path.compare(0, mountPoint.size(), mountPoint) != 0) return false;
    if (path.size() == mountPoint.size()) {
        rest.clear();
        return true;
    }
    // A text prefix is not enough: "/media/USB" starts "/media/USB2", but the next character there
    // is '2', not '/', so the path is refused.
    if (path[mountPoint.size()] != '/') return false;
    rest = path.substr(mountPoint.size() + 1);
    return true;
}

std::string Normal(const std::string& p) {
    std::string s = fs::path(p).lexically_normal().string();
    // lexically_normal keeps a trailing slash ("/a/b/" stays so); it is stripped here, but never
    // from "/" itself.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

const std::string& SourceOf(const DriveInfo& d) {
    return d.Unallocated() ? d.PhysicalPath : d.DeviceName;
}

} // namespace

QueuedFolder MapQueuedFolder(const std::string& given, const std::vector<DriveInfo>& drives) {
    QueuedFolder out;
    if (given.empty()) return out;
    if (given[0] != '/') {
        out.folder = Backslashed(given);
        if (IsDrivePath(out.folder)) {
            out.folder[0] = Upper(out.folder[0]);
            // There is no break, so when two usable drives share the letter, the last one in the
            // list supplies the device.
            for (const DriveInfo& d : drives)
                if (Upper(d.Letter) == out.folder[0] && !d.Unallocated()) out.drive = SourceOf(d);
        }
        return out;
    }
    const std::string path = Normal(given);
    const DriveInfo* best = nullptr;
    std::size_t bestLength = 0;
    std::string bestRest;
    for (const DriveInfo& d : drives) {
        if (d.MountPoint.empty() || d.Letter == '?' || d.Unallocated()) continue;
        const std::string mountPoint = Normal(d.MountPoint);
        std::string rest;
        // The deepest mount point wins: /media/ann/USB over /.
        if (Below(path, mountPoint, rest) && (!best || mountPoint.size() > bestLength)) {
            best = &d;
            bestLength = mountPoint.size();
            bestRest = rest;
        }
    }
    if (!best) return out;
    // With mount points "/" and "/media/ann/USB" (letter e), "/media/ann/USB/Photos" keeps the
    // deeper match with rest "Photos", giving "E:\Photos\"; the mount point itself gives "E:\".
    out.folder =
        std::string(1, Upper(best->Letter)) + ":\\" + (bestRest.empty() ? "" : Backslashed(bestRest));
    out.drive = SourceOf(*best);
    return out;
}

std::string FolderArgument(const std::string& given) {
    if (given.empty() || IsDrivePath(given) || given[0] == '\\') return given;
    std::error_code ec;
    const fs::path absolute = fs::absolute(given, ec);
    if (ec) return given;
    const fs::path canonical = fs::weakly_canonical(absolute, ec);
    // When canonicalising fails, the lexically normal absolute path is returned instead.
    return (ec ? absolute.lexically_normal() : canonical).string();
}

} // namespace dorvane
