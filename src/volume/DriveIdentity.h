#pragma once
// What a drive's bytes were read from, beyond its path: the same path names another
// medium once a stick is swapped, a loop device attached to another image or an image
// file replaced. Taken when a drive's bytes are first opened, compared each time they are
// opened again.

#include <cstdint>
#include <string>

namespace dorvane {

class ByteSource;

struct DriveIdentity {
    std::uint64_t device = 0; // st_rdev of a block device, st_dev of an image file
    std::uint64_t inode = 0;  // of an image file; 0 for a block device
    // An image file's birth time (ns), which a file made later under a reused inode does
    // not share; its last change of contents where the file system keeps no birth time.
    std::int64_t fileTime = 0;
    // The kernel's sequence number of the disk's medium (diskseq): a new one for every
    // medium inserted and every loop attach. 0 where the kernel has none.
    std::uint64_t mediaSeq = 0;
    std::int64_t size = 0; // of the whole device or file
    bool Known() const { return device != 0 || inode != 0; }
    bool operator==(const DriveIdentity&) const = default;
};

// The identity of an open descriptor; nothing known when fd cannot be examined.
DriveIdentity IdentifyOpen(int fd, const std::string& sysDevBlock = "/sys/dev/block");
// The identity of what path names now (for sources read through a library's own files).
DriveIdentity IdentifyPath(const std::string& path, const std::string& sysDevBlock = "/sys/dev/block");
// The identity of a source opened from path: its descriptor where it has one.
DriveIdentity IdentifySource(const ByteSource& source, const std::string& path);

} // namespace dorvane
