/*
 * Finds where a device or an image is mounted. Load parses the mountinfo text into entries keyed
 * by device number, then records the backing file, offset and size limit of each loop device under
 * the block directory. The image lookups match a canonical image path against those loop records
 * and resolve the loop device's number through the mount entries, falling back to mounts that name
 * the image as their source.
 */
#include "volume/MountTable.h"

#include "volume/SysFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace dorvane {

namespace fs = std::filesystem;

namespace {
std::string Canonical(const std::string& p) {
    std::error_code ec;
    auto c = fs::weakly_canonical(p, ec);
    // When canonicalizing fails, the path is compared as it was given.
    return ec ? p : c.string();
}
} // namespace

std::string UnescapeMountField(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Example: \040 is 0*64 + 4*8 + 0 = 32, a space; a first digit of at most 3 keeps the
        // value within a byte, since \377 is 255.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
            s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

MountTable MountTable::Parse(const std::string& text) {
    MountTable t;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mountpoint options [optional...] - fstype source superopts
        std::istringstream ls(line);
        std::string id, parent, majmin, root, point;
        if (!(ls >> id >> parent >> majmin >> root >> point)) continue;
        std::string word;
        // The optional fields vary in number, so words are skipped up to the lone "-" that
        // precedes the file-system type and the source.
        while (ls >> word && word != "-") {
        }
        MountEntry e;
        ls >> e.FsType >> e.Source;
        // An entry with an unreadable major:minor is dropped, since every lookup matches on device
        // numbers.
        if (!ParseDevNumbers(majmin, e.Major, e.Minor)) continue;
        e.MountPoint = UnescapeMountField(point);
        e.Source = UnescapeMountField(e.Source);
        t.mounts_.push_back(std::move(e));
    }
    return t;
}

MountTable MountTable::Load(const std::string& mountinfo, const std::string& sysBlock) {
    std::ifstream in(mountinfo);
    std::stringstream ss;
    ss << in.rdbuf();
    MountTable t = Parse(ss.str());
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(sysBlock, ec)) {
        const auto name = entry.path().filename().string();
        if (name.rfind("loop", 0) != 0) continue;
        const std::string backing = ReadFirstLine(entry.path() / "loop" / "backing_file");
        if (backing.empty()) continue;
        LoopBacking lb;
        lb.BackingFile = Canonical(backing);
        lb.Offset = ReadNumberFile(entry.path() / "loop" / "offset");
        // A negative size limit is stored as 0, which MountPointInImage reads as reaching to the
        // image's end.
        lb.SizeLimit = std::max<long long>(ReadNumberFile(entry.path() / "loop" / "sizelimit"), 0);
        if (lb.Offset < 0 || !ParseDevNumbers(ReadFirstLine(entry.path() / "dev"), lb.Major, lb.Minor))
            continue;
        t.loops_.push_back(lb);
    }
    return t;
}

std::string MountTable::MountPointOf(unsigned major, unsigned minor) const {
    for (const auto& m : mounts_)
        if (m.Major == major && m.Minor == minor) return m.MountPoint;
    return {};
}

std::string MountTable::MountPointOfImage(const std::string& imagePath, std::int64_t offset) const {
    const std::string want = Canonical(imagePath);
    for (const auto& l : loops_) {
        // The offset must match exactly, so only a loop device that starts at this volume counts.
        if (l.BackingFile != want || l.Offset != offset) continue;
        std::string mp = MountPointOf(l.Major, l.Minor);
        if (!mp.empty()) return mp;
    }
    // FUSE file systems (ntfs-3g) name the image itself as their source.
    for (const auto& m : mounts_)
        if (offset == 0 && Canonical(m.Source) == want) return m.MountPoint;
    return {};
}

std::string MountTable::MountPointInImage(const std::string& imagePath, std::int64_t offset,
                                          std::int64_t length) const {
    const std::string want = Canonical(imagePath);
    for (const auto& l : loops_) {
        if (l.BackingFile != want) continue;
        // Overlap test: a loop device is skipped when it ends at or before offset or starts at or
        // after offset + length. Example: a loop at 1 MiB with a 100 MiB limit overlaps a volume
        // at 50 MiB.
        const bool before = l.SizeLimit > 0 && l.Offset + l.SizeLimit <= offset;
        if (before || l.Offset >= offset + length) continue;
        std::string mp = MountPointOf(l.Major, l.Minor);
        if (!mp.empty()) return mp;
    }
    for (const auto& m : mounts_)
        if (offset == 0 && Canonical(m.Source) == want) return m.MountPoint;
    return {};
}

} // namespace dorvane
