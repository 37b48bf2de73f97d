#include "volume/MountTable.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace dorvane {

namespace fs = std::filesystem;

namespace {
std::string ReadLine(const fs::path& p) {
    std::ifstream in(p);
    std::string s;
    std::getline(in, s);
    return s;
}

std::string Canonical(const std::string& p) {
    std::error_code ec;
    auto c = fs::weakly_canonical(p, ec);
    return ec ? p : c.string();
}
} // namespace

std::string UnescapeMountField(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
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
        while (ls >> word && word != "-") {
        }
        MountEntry e;
        ls >> e.FsType >> e.Source;
        const auto colon = majmin.find(':');
        if (colon == std::string::npos) continue;
        try {
            e.Major = static_cast<unsigned>(std::stoul(majmin.substr(0, colon)));
            e.Minor = static_cast<unsigned>(std::stoul(majmin.substr(colon + 1)));
        } catch (...) {
            continue;
        }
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
        const std::string backing = ReadLine(entry.path() / "loop" / "backing_file");
        if (backing.empty()) continue;
        LoopBacking lb;
        lb.BackingFile = Canonical(backing);
        try {
            lb.Offset = std::stoll(ReadLine(entry.path() / "loop" / "offset"));
            const std::string dev = ReadLine(entry.path() / "dev");
            const auto colon = dev.find(':');
            lb.Major = static_cast<unsigned>(std::stoul(dev.substr(0, colon)));
            lb.Minor = static_cast<unsigned>(std::stoul(dev.substr(colon + 1)));
        } catch (...) {
            continue;
        }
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
        if (l.BackingFile != want || l.Offset != offset) continue;
        std::string mp = MountPointOf(l.Major, l.Minor);
        if (!mp.empty()) return mp;
    }
    // FUSE file systems (ntfs-3g) name the image itself as their source.
    for (const auto& m : mounts_)
        if (offset == 0 && Canonical(m.Source) == want) return m.MountPoint;
    return {};
}

} // namespace dorvane
