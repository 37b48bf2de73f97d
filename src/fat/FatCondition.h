#pragma once
// Rating of deleted FAT files. A deleted file is assumed to lie in consecutive clusters
// from its first one; the first pass counts how many of them are still available and
// leaves a claim, the second pass hands contested clusters to the newest claimant.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/ClusterClaims.h"

namespace dorvane {

class ScanContext;
class FatVolume;

// Clusters a file of size bytes needs.
std::uint64_t NeededClusters(std::int64_t size, std::uint32_t clusterBytes);

class FatConditionRater {
  public:
    // volume may be null when only the second pass is used (claims noted by hand).
    FatConditionRater(ScanContext& ctx, FatVolume* volume, std::uint32_t clusterBytes);

    // Rating 0..100 of the record at catalogue position owner; leaves its claim.
    int FirstConditionPass(std::uint32_t start, std::uint32_t owner, std::string_view fileName,
                           std::uint8_t hundredths, double created, std::int64_t size);
    // What the first pass keeps of a record: its walked clusters and its claim.
    void NoteFirstPass(std::uint32_t owner, std::uint64_t start, std::uint32_t walked, double created,
                       std::uint8_t hundredths);
    // Rates the catalogue records [first, end) again against all claims.
    void SecondConditionPass(std::size_t first, std::size_t end);

    bool ClusterIsOwnedBy(std::uint64_t cluster, std::uint32_t owner) const {
        return claims_.ClaimOwner(owner, static_cast<std::int64_t>(cluster));
    }
    const ClusterClaims& Claims() const { return claims_; }

  private:
    // A cluster is available when its table entry is free and the source holds its first
    // bytes bytes.
    bool Available(std::uint64_t cluster, std::uint32_t bytes);
    // A size larger than the volume's data area, which no file can have.
    bool SizeIsDamage(std::int64_t size) const;
    // Clusters of a file of size bytes, in sequence from start, that read back whole.
    std::uint64_t ReadableClusters(std::uint64_t start, std::int64_t size);
    // Bytes of a picture's start the header check sees at most.
    static constexpr std::int64_t kHeaderCheckBytes = 64 * 1024;
    bool HeaderRefused(std::uint32_t start, std::string_view fileName, std::int64_t size);

    ScanContext& ctx_;
    FatVolume* volume_;
    std::uint32_t clusterBytes_;
    ClusterClaims claims_;
    // Clusters the first pass walked, by catalogue position - base_.
    std::vector<std::uint32_t> walked_;
    std::size_t base_ = SIZE_MAX;
    std::vector<std::uint8_t> cluster_; // read-back buffer
    std::vector<std::uint8_t> header_;  // header-check buffer
};

} // namespace dorvane
