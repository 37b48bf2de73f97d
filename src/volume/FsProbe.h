#pragma once
// What libblkid says about a stretch of a device: file-system type and label, or the
// partitions of a partition table.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dorvane {

struct FsProbeResult {
    std::string Type;    // libblkid TYPE ("vfat", "ntfs", "ext4", ...); empty when none
    std::string Version; // libblkid VERSION ("FAT32", ...)
    std::string Label;
    // The file-system name as the system would give it ("FAT32", "FAT16", "NTFS", "EXT4").
    std::string Name() const;
};

struct PartitionEntry {
    std::int64_t Start = 0; // bytes
    std::int64_t Length = 0;
    int Number = 0;
    unsigned TypeByte = 0;  // MBR type; 0xEE-style types for GPT are reported as 1
    bool Container = false; // an extended partition that only holds others
};

FsProbeResult ProbeFilesystem(int fd, std::int64_t offset, std::int64_t size);
// The partition table of a whole disk or image; nullopt when it has none.
std::optional<std::vector<PartitionEntry>> ProbePartitions(int fd, std::int64_t size);

} // namespace dorvane
