#pragma once
// Mount points of block devices (from /proc/self/mountinfo) and the backing files of
// loop devices, so that images mounted through a loop device are known too.

#include <cstdint>
#include <string>
#include <vector>

namespace dorvane {

struct MountEntry {
    unsigned Major = 0, Minor = 0;
    std::string MountPoint;
    std::string Source; // "/dev/sdb1", ...
    std::string FsType;
};

struct LoopBacking {
    unsigned Major = 0, Minor = 0;
    std::string BackingFile;
    std::int64_t Offset = 0;
    std::int64_t SizeLimit = 0; // 0: to the end of the file
};

class MountTable {
  public:
    // Reads the live system tables; roots are injectable for tests.
    static MountTable Load(const std::string& mountinfo = "/proc/self/mountinfo",
                           const std::string& sysBlock = "/sys/class/block");
    static MountTable Parse(const std::string& mountinfoText);

    // First mount point of device major:minor, empty when not mounted.
    std::string MountPointOf(unsigned major, unsigned minor) const;
    // Mount point of an image's volume at offset, when a loop device over it is mounted.
    std::string MountPointOfImage(const std::string& imagePath, std::int64_t offset) const;
    // Mount point of any file system read from [offset, offset + length) of an image: a loop
    // device over a part of it that overlaps, or a FUSE mount of the image itself.
    std::string MountPointInImage(const std::string& imagePath, std::int64_t offset,
                                  std::int64_t length) const;

    const std::vector<MountEntry>& Entries() const { return mounts_; }

  private:
    std::vector<MountEntry> mounts_;
    std::vector<LoopBacking> loops_;
};

// Undoes the octal escapes (\040 for a blank) of mountinfo fields.
std::string UnescapeMountField(const std::string& s);

} // namespace dorvane
