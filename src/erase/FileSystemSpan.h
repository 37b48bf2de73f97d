#pragma once
// How many bytes the file system at the start of a volume spans by its own boot sector:
// what erasing may cover when nothing else says where the volume ends (a volume named by
// its offset in a disk image).

#include <cstdint>

namespace dorvane {

class ByteSource;

// FAT: its sector count; NTFS: its sector count and the backup boot sector after them.
// 0 when the first sector is neither.
std::int64_t FileSystemSpan(ByteSource& volume);

} // namespace dorvane
