/*
 * Decides whether an output path meets a source being read, going by identity rather than by name.
 * AddSource records an image file by device and inode, or a block device by device number and
 * whole disk. It then scans the mount table at once for mounts whose underlying devices (found
 * through sysfs at sysRoot_) or backing files meet that source. Check compares a stat result first
 * with the sources themselves, then with these recorded volumes, then with any block file system
 * that overlaps a source. Touches and TouchesFd supply that stat, from the path or its nearest
 * existing parent, or from an open descriptor.
 */
#include "app/SourceGuard.h"

#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "volume/SysFiles.h"

namespace dorvane {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxStackDepth = 8;       // dm over md over partitions is about three
constexpr std::size_t kMaxDevices = 64; // devices under one mount
constexpr int kMaxParentSteps = 4096;

// For device 8:17 and root "/sys", this gives /sys/dev/block/8:17.
fs::path SysDir(const std::string& root, dev_t dev) {
    return fs::path(root) / "dev" / "block" / fmt::format("{}:{}", ::major(dev), ::minor(dev));
}

std::optional<dev_t> DevFile(const fs::path& file) {
    unsigned maj = 0, min = 0;
    // Reads the first line of a sysfs "dev" file as a major and a minor number; a line that does
    // not parse gives nothing.
    if (!ParseDevNumbers(ReadFirstLine(file), maj, min)) return std::nullopt;
    return ::makedev(maj, min);
}

} // namespace

std::string SourceTouch::Text() const {
    if (itself) return fmt::format("is the source {} itself", source);
    if (mountPoint.empty()) return fmt::format("lies on the source device {}", source);
    return fmt::format("lies in {}, a mounted volume of the source {}", mountPoint, source);
}

SourceGuard::SourceGuard(MountTable mounts, std::string sysRoot)
    : mounts_(std::move(mounts)), sysRoot_(std::move(sysRoot)) {}

SourceGuard SourceGuard::ForDrives(const TDriveInfoArray& drives, bool allDrives) {
    SourceGuard guard;
    for (const DriveInfo& d : drives) {
        if (!allDrives && !d.Selected) continue;
        // The device and the physical path may name the same thing; AddSource drops the repeat.
        guard.AddSource(d.DeviceName);
        if (!d.PhysicalPath.empty()) guard.AddSource(d.PhysicalPath);
    }
    return guard;
}

dev_t SourceGuard::DiskOf(dev_t dev) const {
    std::error_code ec;
    // The sysfs entry is a link. Once resolved, a partition's folder holds a "partition" file and
    // lies inside its disk's folder, whose "dev" file gives the disk, so sdb1 maps to sdb.
    // Anything else, or an error, maps to the device itself.
    const fs::path dir = fs::canonical(SysDir(sysRoot_, dev), ec);
    if (ec || !fs::exists(dir / "partition", ec)) return dev;
    return DevFile(dir.parent_path() / "dev").value_or(dev);
}

void SourceGuard::Underlying(dev_t dev, int depth, std::vector<dev_t>& devices,
                             std::vector<FileId>& files) const {
    // The depth and count limits, together with the repeat check below, keep a stacked or looping
    // device graph finite.
    if (depth > kMaxStackDepth || devices.size() >= kMaxDevices) return;
    for (const dev_t d : devices)
        if (d == dev) return;
    devices.push_back(dev);
    const fs::path dir = SysDir(sysRoot_, dev);
    // A loop device, or a partition of one, reads a file.
    const dev_t disk = DiskOf(dev);
    // The backing file is read on the disk so that a partition of a loop device finds the loop's
    // file. The " (deleted)" suffix is stripped before the stat, and a file that cannot be stat'ed
    // is left out.
    std::string backing = ReadFirstLine(SysDir(sysRoot_, disk) / "loop" / "backing_file");
    if (!backing.empty()) {
        constexpr std::string_view kDeleted = " (deleted)";
        if (backing.ends_with(kDeleted)) backing.resize(backing.size() - kDeleted.size());
        struct stat st {};
        if (::stat(backing.c_str(), &st) == 0) files.push_back({st.st_dev, st.st_ino});
    }
    std::error_code ec;
    // Each entry under "slaves" is a device this one is built on, and each is followed one level
    // deeper.
    for (const auto& slave : fs::directory_iterator(dir / "slaves", ec))
        if (const auto below = DevFile(slave.path() / "dev")) Underlying(*below, depth + 1, devices, files);
}

bool SourceGuard::Overlaps(const Source& s, dev_t dev) const {
    // An image source never overlaps a device.
    if (!s.block) return false;
    if (s.rdev == dev) return true;
    // For example, source sdb (whose disk equals its rdev) against sdb1 gets sdb back from DiskOf
    // and hits through the first test. Source sdb1 against sdb hits through the second test, and
    // sdb1 against sdb2 matches neither.
    const dev_t disk = DiskOf(dev);
    // A whole disk and one of its partitions share bytes; two partitions do not.
    return (s.disk == s.rdev && disk == s.rdev) || (disk == dev && s.disk == dev);
}

void SourceGuard::AddVolumesOf(std::size_t index) {
    const Source& s = sources_[index];
    for (const MountEntry& m : mounts_.Entries()) {
        std::vector<dev_t> devices;
        std::vector<FileId> files;
        // Mounts with major 0 have no block device of their own, so they can only be found through
        // their source below.
        if (m.Major != 0) Underlying(::makedev(m.Major, m.Minor), 0, devices, files);
        // FUSE file systems (ntfs-3g), btrfs and others name what they read as their source.
        struct stat st {};
        if (!m.Source.empty() && m.Source[0] == '/' && ::stat(m.Source.c_str(), &st) == 0) {
            if (S_ISREG(st.st_mode)) files.push_back({st.st_dev, st.st_ino});
            if (S_ISBLK(st.st_mode)) Underlying(st.st_rdev, 0, devices, files);
        }
        bool hit = false;
        // A file hit counts only for an image source, and a device hit only for a block source,
        // through Overlaps.
        for (const FileId& f : files)
            hit = hit || (!s.block && f == s.file);
        for (const dev_t d : devices)
            hit = hit || Overlaps(s, d);
        // The mount's own device number is what st_dev shows for every file in it, which is how
        // Check finds the volume later.
        if (hit) volumes_.push_back({::makedev(m.Major, m.Minor), m.MountPoint, index});
    }
}

void SourceGuard::AddSource(const std::string& path) {
    struct stat st {};
    // stat follows links, so a link to a device or image records its target. Folders and character
    // devices are not recorded.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return;
    Source s;
    s.path = path;
    if (S_ISBLK(st.st_mode)) {
        s.block = true;
        s.rdev = st.st_rdev;
        s.disk = DiskOf(st.st_rdev);
    } else if (S_ISREG(st.st_mode)) {
        s.file = {st.st_dev, st.st_ino};
    } else {
        return;
    }
    // A block source has a zero file on both sides and an image has a zero rdev, so this compares
    // the one identity each kind has. The first path given is the one kept.
    for (const Source& o : sources_)
        if (o.block == s.block && o.file == s.file && o.rdev == s.rdev) return;
    sources_.push_back(std::move(s));
    AddVolumesOf(sources_.size() - 1);
}

std::optional<SourceTouch> SourceGuard::Check(const struct ::stat& st) const {
    for (const Source& s : sources_) {
        const bool same = s.block ? S_ISBLK(st.st_mode) && Overlaps(s, st.st_rdev)
                                  : S_ISREG(st.st_mode) && s.file == FileId{st.st_dev, st.st_ino};
        // Sources are checked first so that writing onto the source itself is reported as such
        // before any of its volumes match.
        if (same) return SourceTouch{s.path, {}, true};
    }
    // Volumes were collected when their source was added, so a mount made later is caught only by
    // the device test that follows, and only for block sources.
    for (const Volume& v : volumes_)
        if (v.fileSystem == st.st_dev) return SourceTouch{sources_[v.source].path, v.mountPoint, false};
    // A block file system of a device being read, mounted or not where we looked.
    if (::major(st.st_dev) != 0)
        for (const Source& s : sources_)
            if (Overlaps(s, st.st_dev)) return SourceTouch{s.path, {}, false};
    return std::nullopt;
}

std::optional<SourceTouch> SourceGuard::Touches(const std::string& path) const {
    if (sources_.empty() || path.empty()) return std::nullopt;
    struct stat st {};
    // stat follows links, so the file that a symlink names is what gets checked.
    if (::stat(path.c_str(), &st) == 0) return Check(st);
    // Not there yet: the folder it would be made in. Parents are taken as written, so a
    // ".." after a link climbs from where the link leads, as the system would.
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec) return std::nullopt;
    // parent_path never resolves "..", and a path with no relative part is the root, where the
    // climb ends. For example, /mnt/x/new/a.txt, with only /mnt/x existing, is checked as /mnt/x.
    for (int step = 0; step < kMaxParentSteps && p.has_relative_path(); ++step) {
        p = p.parent_path();
        if (::stat(p.c_str(), &st) == 0) return Check(st);
    }
    return std::nullopt;
}

std::optional<SourceTouch> SourceGuard::TouchesFd(int fd) const {
    struct stat st {};
    // A descriptor that fstat cannot read gives no answer rather than a match.
    if (sources_.empty() || ::fstat(fd, &st) != 0) return std::nullopt;
    return Check(st);
}

} // namespace dorvane
