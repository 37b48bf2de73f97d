#pragma once
// Which clusters the FAT32 table of the volume there now gives to its files, one bit per
// cluster, read once in large pieces. After a format the old volume's bytes survive only
// in clusters the new table leaves free: the cluster scan reads and rates by it.

#include <cstdint>
#include <vector>

namespace dorvane {

class ScanContext;

class FatUseMap {
  public:
    // Reads the probed table copies through the raw reader. A cluster is in use when every
    // copy looked at says so (both in compare mode, as free wins; the second alone when the
    // user chose it). False, with nothing known, when no FAT32 table was found or no copy
    // could be read whole.
    bool Load(ScanContext& ctx);
    bool Loaded() const { return loaded_; }
    std::uint64_t Clusters() const { return clusters_; }
    // Clusters past the table are never in use.
    bool InUse(std::uint64_t cluster) const {
        return cluster < clusters_ && (bits_[cluster / 64] >> (cluster % 64)) & 1;
    }
    // Every cluster of first .. last (inclusive) is in use.
    bool AllInUse(std::uint64_t first, std::uint64_t last) const;
    // The first cluster of from .. to (inclusive) that is free, or in use; to + 1 when
    // there is none.
    std::uint64_t NextFree(std::uint64_t from, std::uint64_t to) const { return Next(from, to, false); }
    std::uint64_t NextInUse(std::uint64_t from, std::uint64_t to) const { return Next(from, to, true); }

  private:
    std::uint64_t Next(std::uint64_t from, std::uint64_t to, bool inUse) const;
    bool ReadCopy(ScanContext& ctx, int copy, std::vector<std::uint64_t>& bits);

    std::vector<std::uint64_t> bits_;
    std::uint64_t clusters_ = 0;
    bool loaded_ = false;
};

} // namespace dorvane
