/*
 * Decides whether a target folder lies on a disk that a recovery reads from. SystemDiskLayout
 * finds a path's file-system device and its block device. It expands a block device into the whole
 * disks beneath it by following sysfs "slaves" links through stacked devices and stepping from a
 * partition to its disk. TargetOnSourceDisk intersects the disk sets of the source and the target,
 * or for an image compares the file system mounted from it. TargetOnCheckedDisk repeats this for
 * each drive that has a selected record.
 */
#include "app/SameDisk.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <utility>

#include "app/Session.h"

namespace dorvane {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxStackDepth = 8;     // dm over md over partitions is about three
constexpr std::size_t kMaxDisks = 64; // disks under one device
constexpr int kMaxParentSteps = 4096;

DevNum FromDev(dev_t d) {
    return {::major(d), ::minor(d)};
}

// Reads a "major:minor" pair as found in a sysfs dev file; any other content gives nothing.
std::optional<DevNum> ReadDevFile(const fs::path& file) {
    std::ifstream in(file);
    unsigned maj = 0, min = 0;
    char colon = 0;
    if (!(in >> maj >> colon >> min) || colon != ':') return std::nullopt;
    return DevNum{maj, min};
}

bool IsAtOrBelow(const std::string& path, const std::string& folder) {
    // "/mnt" covers "/mnt" and "/mnt/x" but not "/mntx"; the root folder covers every absolute
    // path.
    if (folder == "/") return !path.empty() && path[0] == '/';
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

void AddUnique(std::vector<DevNum>& out, DevNum d) {
    for (const DevNum& e : out)
        if (e == d) return;
    // Beyond kMaxDisks, further disks are dropped without error.
    if (out.size() < kMaxDisks) out.push_back(d);
}

} // namespace

SystemDiskLayout::SystemDiskLayout(std::string sysRoot, MountTable mounts)
    : sysRoot_(std::move(sysRoot)), mounts_(std::move(mounts)) {}

std::optional<DevNum> SystemDiskLayout::BlockDeviceOf(const std::string& path) const {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return std::nullopt;
    return FromDev(st.st_rdev);
}

std::optional<FileSystemDev> SystemDiskLayout::FileSystemOf(const std::string& path) const {
    std::error_code ec;
    fs::path p = fs::absolute(path, ec).lexically_normal();
    if (ec) return std::nullopt;
    struct stat st {};
    // Walks up to the nearest existing folder, so a target not yet created is judged by where it
    // would be made.
    for (int step = 0;; ++step) {
        if (::stat(p.c_str(), &st) == 0) break;
        if (step >= kMaxParentSteps || p == p.parent_path()) return std::nullopt;
        p = p.parent_path();
    }
    FileSystemDev out;
    out.Dev = FromDev(st.st_dev);
    // A non-zero major number means st_dev is itself the block device.
    if (out.Dev.Major != 0) {
        out.Block = out.Dev;
        return out;
    }
    // Anonymous devices (btrfs subvolumes, FUSE): the mount's source names the device.
    const MountEntry* best = nullptr;
    // A mount whose numbers match wins, the last such entry in the table if several do.
    for (const MountEntry& m : mounts_.Entries())
        if (m.Major == out.Dev.Major && m.Minor == out.Dev.Minor) best = &m;
    // Otherwise the deepest mount point holding the resolved path is taken; ">=" lets a later
    // entry of equal length win.
    if (!best) {
        const std::string real = fs::weakly_canonical(p, ec).string();
        for (const MountEntry& m : mounts_.Entries())
            if (IsAtOrBelow(real, m.MountPoint) && (!best || m.MountPoint.size() >= best->MountPoint.size()))
                best = &m;
    }
    // Block stays empty when the mount source is not a block device node.
    if (best) out.Block = BlockDeviceOf(best->Source);
    return out;
}

void SystemDiskLayout::CollectDisks(const std::string& sysDir, int depth, std::vector<DevNum>& out) const {
    if (depth > kMaxStackDepth || out.size() >= kMaxDisks) return;
    const fs::path dir(sysDir);
    std::error_code ec;
    bool hadSlaves = false;
    // A device built from others is replaced by the disks under each of its slaves; canonical
    // turns each slave link into that device's sysfs folder.
    for (const auto& slave : fs::directory_iterator(dir / "slaves", ec)) {
        const fs::path real = fs::canonical(slave.path(), ec);
        if (ec) continue;
        hadSlaves = true;
        CollectDisks(real.string(), depth + 1, out);
    }
    if (hadSlaves) return;
    // A partition's sysfs folder sits inside its disk's folder, so the disk's own dev file is read
    // instead.
    const bool partition = fs::exists(dir / "partition", ec);
    if (auto d = ReadDevFile((partition ? dir.parent_path() : dir) / "dev")) AddUnique(out, *d);
}

std::vector<DevNum> SystemDiskLayout::DisksOf(DevNum dev) const {
    std::vector<DevNum> out;
    std::error_code ec;
    const fs::path link =
        fs::path(sysRoot_) / "dev" / "block" / (std::to_string(dev.Major) + ":" + std::to_string(dev.Minor));
    const fs::path real = fs::canonical(link, ec);
    if (!ec) CollectDisks(real.string(), 0, out);
    // Without sysfs the device can still be compared with itself.
    if (out.empty()) out.push_back(dev);
    return out;
}

bool TargetOnSourceDisk(const std::string& target, const DriveInfo& drive, const DiskLayout& layout) {
    // A path starting with "//" is taken as a network share and never counts as on a local disk.
    if (target.rfind("//", 0) == 0) return false; // network share
    const std::optional<FileSystemDev> where = layout.FileSystemOf(target);
    if (!where) return false;
    const std::string& source = drive.Unallocated() ? drive.PhysicalPath : drive.DeviceName;
    if (const std::optional<DevNum> block = layout.BlockDeviceOf(source)) {
        // A block-device source against a target without a block device counts as a different
        // disk.
        if (!where->Block) return false;
        const std::vector<DevNum> a = layout.DisksOf(*block);
        const std::vector<DevNum> b = layout.DisksOf(*where->Block);
        for (const DevNum& x : a)
            for (const DevNum& y : b)
                if (x == y) return true;
        return false;
    }
    // An image: only its own volume, mounted from it, is at risk; the file system that
    // holds the image file keeps the image's clusters allocated.
    if (drive.MountPoint.empty()) return false;
    const std::optional<FileSystemDev> mounted = layout.FileSystemOf(drive.MountPoint);
    return mounted && mounted->Dev == where->Dev;
}

bool TargetOnCheckedDisk(const std::string& target, const Session& session, const DiskLayout& layout) {
    if (target.rfind("//", 0) == 0) return false;
    // Each drive is checked once, however many of its records are selected.
    std::array<bool, 256> seen{};
    const Catalogue& cat = session.catalogue;
    for (std::size_t i = 0, n = cat.Count(); i < n; ++i) {
        const FileInfo& r = cat.At(i);
        // Only records whose Selected is exactly 1 count.
        if (r.Selected != 1 || seen[r.DriveIndex]) continue;
        seen[r.DriveIndex] = true;
        // The record's own drive, as its scan found it; the list's entry where it has none.
        if (const auto known = cat.Drive(r.DriveIndex)) {
            if (TargetOnSourceDisk(target, known->drive, layout)) return true;
        } else if (r.DriveIndex < session.drives.size() &&
                   TargetOnSourceDisk(target, session.drives[r.DriveIndex], layout)) {
            return true;
        }
    }
    return false;
}

} // namespace dorvane
