#pragma once
// Whether a recovery target lies on a disk a checked record comes from: writing there
// may overwrite the very clusters still to be recovered. The questions about devices
// go through DiskLayout so tests can describe any machine.

#include <optional>
#include <string>
#include <vector>

#include "volume/DriveInfo.h"
#include "volume/MountTable.h"

namespace dorvane {

class Session;

struct DevNum {
    unsigned Major = 0, Minor = 0;
    bool operator==(const DevNum&) const = default;
};

struct FileSystemDev {
    DevNum Dev;                  // st_dev as the path reports it
    std::optional<DevNum> Block; // the block device behind it, when there is one
};

class DiskLayout {
  public:
    virtual ~DiskLayout() = default;
    // The file system holding path, or its nearest existing parent folder.
    virtual std::optional<FileSystemDev> FileSystemOf(const std::string& path) const = 0;
    // The device number of a block device node; none for anything else (an image file).
    virtual std::optional<DevNum> BlockDeviceOf(const std::string& path) const = 0;
    // The whole disks under a block device: itself for a disk, its disk for a partition,
    // the disks below a device-mapper or RAID device.
    virtual std::vector<DevNum> DisksOf(DevNum dev) const = 0;
};

// The running system: stat(), /sys/dev/block and the mount table. Roots are injectable.
class SystemDiskLayout final : public DiskLayout {
  public:
    explicit SystemDiskLayout(std::string sysRoot = "/sys", MountTable mounts = MountTable::Load());
    std::optional<FileSystemDev> FileSystemOf(const std::string& path) const override;
    std::optional<DevNum> BlockDeviceOf(const std::string& path) const override;
    std::vector<DevNum> DisksOf(DevNum dev) const override;

  private:
    void CollectDisks(const std::string& sysDir, int depth, std::vector<DevNum>& out) const;

    std::string sysRoot_;
    MountTable mounts_;
};

// True when target shares a disk with drive's source (any partition of it), or, for an
// image, lies in the image's own volume mounted from it. "//" targets never do.
bool TargetOnSourceDisk(const std::string& target, const DriveInfo& drive, const DiskLayout& layout);

// The same for the drives of every checked record of the catalogue.
bool TargetOnCheckedDisk(const std::string& target, const Session& session, const DiskLayout& layout);

} // namespace dorvane
