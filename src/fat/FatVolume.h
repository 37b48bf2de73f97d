#pragma once
// One FAT volume opened for an operation: the main reader (boot sector, folders, file
// data) and one clone per table copy, so lookups in both copies keep their own windows.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "fat/FatBoot.h"
#include "fat/FatFolderSource.h"

namespace dorvane {

class ScanContext;
class TBuffer;

enum class FatOpenStatus { Ready, NotReady, BootRefused };

class FatVolume final : public FatFolderSource {
  public:
    ~FatVolume() override;
    FatVolume(const FatVolume&) = delete;
    FatVolume& operator=(const FatVolume&) = delete;

    // Opens ctx's drive. A refused sector 0 is stood in for by FAT32's backup boot sector
    // when that one passes. With verify set a refused boot sector gives BootRefused (and no
    // volume); without it the boot sector is taken as it is.
    [[nodiscard]] static std::unique_ptr<FatVolume> Open(ScanContext& ctx, bool verify,
                                                         FatOpenStatus& status);

    const FatBootSector& Boot() const { return boot_; }
    // Where the boot sector the volume is read by lies: 0, or the backup's offset when
    // sector 0 was refused.
    std::int64_t BootOffset() const { return bootOffset_; }
    int Kind() const override { return kind_; } // 1 FAT12/16, 2 FAT32
    std::uint32_t RootCluster() const override { return boot_.RootCluster; }
    int Width() const { return width_; } // 12, 16 or 32
    std::uint32_t ClusterBytes() const override { return boot_.ClusterBytes(); }
    // Highest cluster number that lies in the data area and in the table.
    std::uint32_t MaxCluster() const { return maxCluster_; }
    bool ValidCluster(std::uint64_t c) const override { return c >= 2 && c <= maxCluster_; }
    // Bytes of the data area: no file of this volume holds more.
    std::int64_t DataBytes() const;
    // Whether the first bytes of cluster c lie in the data area and in what the source
    // holds (a cut image ends early).
    bool Holds(std::uint64_t c, std::uint32_t bytes) const;
    // Clusters by the drive descriptor: its total bytes / cluster bytes.
    std::int64_t EstimatedClusters() const { return estimatedClusters_; }
    // The main reader's volume size in clusters (bounds a folder's first cluster).
    std::int64_t ReaderClusters() const;
    std::int64_t FolderClusterLimit() const override { return ReaderClusters(); }

    // End-of-chain border of the width: 0xFF7, 0xFFF0, 0x0FFFFFF0.
    std::uint32_t EndValue() const override;
    // What a free entry reads as with freeAsEnd: by kind, not width.
    std::uint32_t FreeAsEndValue() const { return kind_ == 2 ? 0x0FFFFFF8u : 0xFFF8u; }

    std::uint32_t ReadFatEntry(int copy, std::uint32_t cluster, bool freeAsEnd);
    // The entry after copy arbitration; the only lookup the analysers use.
    std::uint32_t NextCluster(std::uint32_t cluster, bool freeAsEnd);
    std::uint32_t FolderLink(std::uint32_t cluster, bool) override { return NextCluster(cluster, false); }

    std::int64_t ClusterOffset(std::uint64_t cluster) const override;
    std::int64_t RootRegionOffset() const override { return boot_.RootRegionOffset(); }
    std::int64_t RootRegionBytes() const override { return boot_.RootRegionBytes(); }

    // Reads through the main reader; bytes delivered. Nothing is asked of the reader
    // outside the volume, so damaged numbers cost no error lines.
    // Whether any read of this volume so far met a sector the device could not give.
    bool MetUnreadableSectors() const;
    std::size_t Read(void* dest, std::uint32_t count, std::int64_t offset) override;
    // Follows a live chain from first for size bytes (capped at maxBytes) into out;
    // false when the chain breaks or a read falls short.
    [[nodiscard]] bool ReadChain(std::uint32_t first, std::int64_t size, std::size_t maxBytes,
                                 std::vector<std::uint8_t>& out);

  private:
    FatVolume(ScanContext& ctx, std::unique_ptr<TBuffer> main, const FatBootSector& boot);
    std::size_t ReadWith(TBuffer& reader, void* dest, std::uint32_t count, std::int64_t offset);
    std::uint32_t ReadFat12(int copy, std::uint32_t cluster);
    std::uint32_t ReadWide(int copy, std::uint32_t cluster);

    ScanContext& ctx_;
    std::unique_ptr<TBuffer> main_;
    std::array<std::unique_ptr<TBuffer>, 2> copies_;
    FatBootSector boot_;
    std::int64_t bootOffset_ = 0;
    int kind_ = 2;
    int width_ = 32;
    std::uint32_t maxCluster_ = 0;
    std::int64_t estimatedClusters_ = 0;
    std::int64_t sourceBytes_ = 0; // 0: not known
    // FAT12 tables are small: each copy is read once and kept.
    std::array<std::vector<std::uint8_t>, 2> fat12_;
    std::array<bool, 2> fat12Loaded_{false, false};
};

} // namespace dorvane
