#pragma once
// Ratings of the FAT entries the cluster scan found on the surface. A file is assumed to
// lie in consecutive clusters from its first one, counted in the numbering its folder was
// found in. A cluster counts for it when the source holds it, the volume there now leaves
// it free (neither its tables nor a file of it lie there), and no other found file has a
// better claim: files the volume there now deleted were written after every older one;
// of two files that were both live when the volume was formatted over, neither can hold
// the other's first cluster; otherwise the newest creation time wins, as in the Default
// scan.

#include <cstdint>
#include <vector>

#include "engine/ClusterClaims.h"
#include "fat/FatGeometry.h"

namespace dorvane {

class ScanContext;
class FatUseMap;

class FoundFatRater {
  public:
    // use: the table there now (not loaded: nothing can be rated); geometries as the
    // tree found them, current the index of the one there now (or -1).
    FoundFatRater(ScanContext& ctx, const FatUseMap& use, std::vector<FatGeometry> geometries, int current);

    // The clusters owner (a catalogue position) assumes. former: the file was live when
    // the volume it belongs to was formatted over.
    void Claim(std::uint32_t owner, int geometry, std::int64_t first, std::int64_t size, double created,
               std::uint8_t hundredths, bool former);
    // A deleted file of the volume there now.
    void ClaimCurrent(std::uint32_t owner, std::int64_t first, std::int64_t size, double created);
    // Settles every claimed cluster; call after the last claim.
    void Settle();
    // 0..100; kConditionUnknown without a table or a numbering.
    int Rate(std::uint32_t owner, int geometry, std::int64_t first, std::int64_t size) const;

  private:
    struct Pending {
        std::uint32_t Owner;
        std::int64_t Start; // sector
        std::int64_t Sectors;
        double Created;
        std::uint8_t Hundredths;
        bool Former;
    };
    // Sectors of a file of size bytes from first, in the numbering of geometry; 0 when
    // none can be placed or the size is more than the data area there.
    std::int64_t Extent(int geometry, std::int64_t first, std::int64_t size, std::int64_t& start) const;
    std::int64_t FreeNow(const FatGeometry& g, std::int64_t start, std::int64_t end, std::int64_t i0,
                         std::int64_t i1) const;

    ScanContext& ctx_;
    const FatUseMap& use_;
    std::vector<FatGeometry> geometries_;
    int current_;
    std::uint32_t sectorBytes_;
    std::int64_t sourceSectors_; // sectors of the region the source holds
    std::vector<Pending> pending_;
    ClusterClaims claims_; // in sectors, so that numberings of any cluster size meet
};

} // namespace dorvane
