#pragma once
// What the folder walk needs of a FAT volume, however its bytes are reached: the mounted
// volume's sector windows (FatVolume) or the raw reader with the probed geometry
// (RawFatVolume).

#include <cstddef>
#include <cstdint>

namespace dorvane {

class FatFolderSource {
  public:
    virtual ~FatFolderSource() = default;

    virtual int Kind() const = 0; // 1 FAT12/16, 2 FAT32
    virtual std::uint32_t RootCluster() const = 0;
    virtual std::uint32_t ClusterBytes() const = 0;
    virtual bool ValidCluster(std::uint64_t c) const = 0;
    // The largest first cluster a folder may have.
    virtual std::int64_t FolderClusterLimit() const = 0;
    // Links at or above this end a chain.
    virtual std::uint32_t EndValue() const = 0;
    virtual std::int64_t ClusterOffset(std::uint64_t cluster) const = 0;
    // The fixed root folder of FAT12/16; 0 bytes elsewhere.
    virtual std::int64_t RootRegionOffset() const = 0;
    virtual std::int64_t RootRegionBytes() const = 0;
    // Bytes delivered of count at offset from the volume's start; 0 when the read failed.
    virtual std::size_t Read(void* dest, std::uint32_t count, std::int64_t offset) = 0;
    // The cluster after cluster in a folder's chain (deletedFolder: the folder was deleted).
    virtual std::uint32_t FolderLink(std::uint32_t cluster, bool deletedFolder) = 0;
};

} // namespace dorvane
