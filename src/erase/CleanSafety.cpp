/*
 * Decides whether a volume may be written by erase, from the mount table and the /sys block-device
 * tree. Load records the mounts and the block devices under the root file system and the running
 * executable, following a partition up to its disk and a device-mapper volume down to its slaves.
 * MountedAt and HoldsSystem compare the target's device number against these, and CheckCleanable
 * runs the checks in a fixed order, ending with a trial open for writing.
 */
#include "erase/CleanSafety.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fmt/format.h>

#include "base/MessageIds.h"
#include "base/Texts.h"
#include "erase/VolumeWriter.h"
#include "volume/Device.h"
#include "volume/ImageFormat.h"
#include "volume/SysFiles.h"

namespace dorvane {

namespace {

namespace fs = std::filesystem;

// The device's own folder under /sys/devices, through its /sys/dev/block/MAJ:MIN link.
std::string SysPath(const std::string& sysDevBlock, dev_t d) {
    // canonical resolves the MAJ:MIN link so that the paths of a disk and its partitions can be
    // compared as prefixes; a failure gives an empty path.
    std::error_code ec;
    const fs::path p = fs::canonical(fs::path(sysDevBlock) / fmt::format("{}:{}", major(d), minor(d)), ec);
    return ec ? std::string() : p.string();
}

std::optional<dev_t> DevOfSysFolder(const fs::path& folder) {
    unsigned ma = 0, mi = 0;
    // When the folder's dev file does not parse into device numbers, there is no device.
    if (!ParseDevNumbers(ReadFirstLine(folder / "dev"), ma, mi)) return std::nullopt;
    return makedev(ma, mi);
}

// d, the disk it is a partition of, and what lies beneath it (a device-mapper volume's
// slaves), each once; the depth bounds a loop in a damaged /sys.
void AddWithBelow(dev_t d, const std::string& sysDevBlock, std::vector<dev_t>& out, int depth) {
    // The duplicate test keeps each device once when two routes reach the same disk.
    if (depth > 16 || std::find(out.begin(), out.end(), d) != out.end()) return;
    out.push_back(d);
    const std::string sys = SysPath(sysDevBlock, d);
    if (sys.empty()) return;
    std::error_code ec;
    // A partition's sys folder lies inside its disk's folder, so the parent's dev file names the
    // disk.
    if (fs::exists(fs::path(sys) / "partition", ec))
        if (auto disk = DevOfSysFolder(fs::path(sys).parent_path()))
            AddWithBelow(*disk, sysDevBlock, out, depth + 1);
    // Each slave link is resolved to its own folder before its dev file is read.
    for (const auto& slave : fs::directory_iterator(fs::path(sys) / "slaves", ec))
        if (auto below = DevOfSysFolder(fs::canonical(slave.path(), ec)))
            AddWithBelow(*below, sysDevBlock, out, depth + 1);
}

std::optional<dev_t> BlockDeviceOf(const std::string& path) {
    struct stat st {};
    // Anything that is not a block device, such as an image file, gives no device number.
    if (::stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return std::nullopt;
    return st.st_rdev;
}

// A strict prefix at a path boundary: ".../sda/sda1" is within ".../sda", but ".../sda10" is not
// within ".../sda1".
bool Within(const std::string& inner, const std::string& outer) {
    return !inner.empty() && !outer.empty() && inner.size() > outer.size() &&
           inner.rfind(outer + "/", 0) == 0;
}

} // namespace

CleanEnvironment CleanEnvironment::Load() {
    CleanEnvironment env;
    env.mounts = MountTable::Load();
    // /proc/self/exe leads to the running binary, so a program started from another disk protects
    // that disk too.
    for (const char* p : {"/", "/proc/self/exe"}) {
        struct stat st {};
        // Anonymous devices (major 0: overlay, tmpfs) are no disk.
        if (::stat(p, &st) == 0 && major(st.st_dev) != 0)
            AddWithBelow(st.st_dev, env.sysDevBlock, env.systemDevices, 0);
    }
    return env;
}

bool HoldsSystem(const CleanTarget& target, const CleanEnvironment& env) {
    const auto dev = BlockDeviceOf(target.Device);
    return dev &&
           std::find(env.systemDevices.begin(), env.systemDevices.end(), *dev) != env.systemDevices.end();
}

std::string MountedAt(const CleanTarget& target, const CleanEnvironment& env) {
    const auto dev = BlockDeviceOf(target.Device);
    // An image file is looked up in the mount table by its path and the volume's byte range.
    if (!dev) return env.mounts.MountPointInImage(target.Device, target.Offset, target.Length);
    const std::string mine = SysPath(env.sysDevBlock, *dev);
    for (const MountEntry& m : env.mounts.Entries()) {
        if (m.Major == 0) continue; // no block device behind it
        // Equal device numbers: the target itself is mounted.
        if (makedev(m.Major, m.Minor) == *dev) return m.MountPoint;
        // A partition of the target, or the whole disk the target is a partition of.
        const std::string theirs = SysPath(env.sysDevBlock, makedev(m.Major, m.Minor));
        if (Within(theirs, mine) || Within(mine, theirs)) return m.MountPoint;
    }
    return {};
}

CleanRefusal OpenRefusal(int error, const std::string& reason, const std::string& device,
                         const Texts& texts) {
    // Permission errors get the general drive text, and busy gets the device's name; anything else
    // shows the device, the writer's reason when there is one, and the system message.
    if (error == EACCES || error == EPERM) return {error, texts.Msg(msg::UnableToReadWriteDrive)};
    if (error == EBUSY) return {error, texts.Msg(msg::VolumeInUse, FormatOsError(device, error))};
    return {error, FormatOsError(reason.empty() ? device : device + ": " + reason, error)};
}

std::optional<CleanRefusal> CheckCleanable(const CleanTarget& target, bool eraseAll,
                                           const CleanEnvironment& env, const Texts& texts) {
    // Cleaning free space needs file system type 1 to 3; erasing all accepts any type.
    if (!eraseAll && (target.FsType < 1 || target.FsType > 3))
        return CleanRefusal{0, texts.Msg(msg::EraseFreeNeedsFileSystem)};
    // A target that is not a block device must be a plain raw image; container formats are refused
    // by name.
    if (!BlockDeviceOf(target.Device)) {
        const ImageFormat format = DetectImageFormat(target.Device);
        if (format != ImageFormat::Raw)
            return CleanRefusal{0, texts.Msg(msg::ImageContainerRefused, ImageFormatName(format))};
    }
    // Mounting is checked before the system test and the trial open, so a mounted volume is
    // reported with EBUSY and its mount point.
    if (const std::string at = MountedAt(target, env); !at.empty())
        return CleanRefusal{EBUSY, texts.Msg(msg::VolumeMountedRefused, at)};
    // The system test applies only to erasing all.
    if (eraseAll && HoldsSystem(target, env)) return CleanRefusal{0, texts.Msg(msg::SystemVolumeRefused)};
    const WriterOpen opened = VolumeWriter::Open(target.Device, target.Offset, target.Length);
    // A refused trial open becomes the user's text through OpenRefusal.
    if (!opened.writer) return OpenRefusal(opened.error, opened.reason, target.Device, texts);
    return std::nullopt;
}

} // namespace dorvane
