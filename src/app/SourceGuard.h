#pragma once
// Outputs never touch inputs. Whether a path about to be written (a recovered file, its
// folder, a report) is one of the sources a run reads, an image file or a block device,
// or lies in a volume that is one of them: the source's own file system, a loop device or
// a FUSE mount over the image. Compared by device and inode, never by path, so a bind
// mount, a hard link, a symlink or ".." names the same thing as the path it stands for.

#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

#include "volume/DriveInfo.h"
#include "volume/MountTable.h"

namespace dorvane {

// What an output would touch: the source itself, or a volume of it mounted at mountPoint.
struct SourceTouch {
    std::string source;
    std::string mountPoint; // empty: the source itself, or the device's own file system
    bool itself = false;    // the output is the source file or device
    // What follows the output's path: "lies in /mnt/x, a mounted volume of the source
    // /img/disk.img", "is the source /img/disk.img itself", ...
    std::string Text() const;
};

class SourceGuard {
  public:
    // mounts and sysRoot describe the machine; injectable for tests.
    explicit SourceGuard(MountTable mounts = MountTable::Load(), std::string sysRoot = "/sys");

    // The sources of the selected drives of the list (every drive when allDrives).
    static SourceGuard ForDrives(const TDriveInfoArray& drives, bool allDrives = false);

    // An image file or block device being read; paths that do not exist are ignored.
    void AddSource(const std::string& path);

    // What writing at path would touch, or nothing. path need not exist: its nearest
    // existing folder tells the file system it would be made in.
    std::optional<SourceTouch> Touches(const std::string& path) const;
    // The same for an open file or folder.
    std::optional<SourceTouch> TouchesFd(int fd) const;

    bool Empty() const { return sources_.empty(); }

  private:
    struct FileId {
        dev_t dev = 0;
        ino_t ino = 0;
        bool operator==(const FileId&) const = default;
    };
    struct Source {
        std::string path;
        bool block = false;
        FileId file;    // an image file
        dev_t rdev = 0; // a block device
        dev_t disk = 0; // the whole disk of a partition; rdev for a disk
    };
    struct Volume {
        dev_t fileSystem = 0; // st_dev of everything in it
        std::string mountPoint;
        std::size_t source = 0;
    };

    // The devices a block device is made of (itself, the devices below a device-mapper or
    // RAID device), and the files behind the loop devices among them.
    void Underlying(dev_t dev, int depth, std::vector<dev_t>& devices, std::vector<FileId>& files) const;
    dev_t DiskOf(dev_t dev) const;
    bool Overlaps(const Source& s, dev_t dev) const;
    std::optional<SourceTouch> Check(const struct ::stat& st) const;
    void AddVolumesOf(std::size_t source);

    MountTable mounts_;
    std::string sysRoot_;
    std::vector<Source> sources_;
    std::vector<Volume> volumes_;
};

} // namespace dorvane
