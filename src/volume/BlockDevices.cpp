#include "volume/BlockDevices.h"

#include "volume/SysFiles.h"

#include "base/CheckedMath.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

namespace dorvane {

namespace fs = std::filesystem;

namespace {

void ReadDev(const fs::path& dir, unsigned& major, unsigned& minor) {
    ParseDevNumbers(ReadFirstLine(dir / "dev"), major, minor);
}

bool Skipped(const std::string& name) {
    for (const char* prefix : {"ram", "zram", "sr", "md", "nbd"})
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}

} // namespace

std::vector<BlockDisk> ListBlockDisks(const std::string& sysBlock, const std::string& devDir) {
    std::map<std::string, BlockDisk> disks;
    std::vector<std::pair<std::string, BlockPartition>> parts;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(sysBlock, ec)) {
        const std::string name = entry.path().filename().string();
        if (Skipped(name)) continue;
        const fs::path dir = entry.path();
        // Always 512-byte units; a count whose bytes would not fit is no device's.
        const auto bytes = CheckedMul<std::int64_t>(ReadNumberFile(dir / "size"), 512);
        if (!bytes || *bytes <= 0) continue;
        if (fs::exists(dir / "partition", ec)) {
            BlockPartition p;
            p.Name = name;
            p.Path = devDir + "/" + name;
            p.Start = CheckedMul<std::int64_t>(ReadNumberFile(dir / "start"), 512).value_or(-1);
            p.Length = *bytes;
            ReadDev(dir, p.Major, p.Minor);
            // The parent disk is the directory this partition lives in.
            const fs::path real = fs::canonical(dir, ec);
            const std::string parent = ec ? std::string() : real.parent_path().filename().string();
            if (!parent.empty() && p.Start >= 0) parts.emplace_back(parent, p);
            continue;
        }
        BlockDisk d;
        d.Name = name;
        d.Path = devDir + "/" + name;
        d.Size = *bytes;
        d.Removable = ReadNumberFile(dir / "removable") == 1;
        ReadDev(dir, d.Major, d.Minor);
        disks[name] = d;
    }
    for (auto& [parent, p] : parts) {
        auto it = disks.find(parent);
        if (it != disks.end()) it->second.Partitions.push_back(p);
    }
    std::vector<BlockDisk> out;
    for (auto& [name, d] : disks) {
        std::sort(d.Partitions.begin(), d.Partitions.end(),
                  [](const BlockPartition& a, const BlockPartition& b) { return a.Start < b.Start; });
        out.push_back(std::move(d));
    }
    return out;
}

} // namespace dorvane
