#pragma once
// A file's unnamed data stream, gathered from its base record and, through its
// $ATTRIBUTE_LIST, from its extension records, so that every extent counts wherever it
// lives and in VCN order.

#include <cstdint>
#include <vector>

#include "base/ByteReader.h"
#include "ntfs/RunMap.h"

namespace dorvane {

class NtfsVolume;

struct DataStream {
    bool Found = false;    // an unnamed $DATA exists
    bool Resident = false; // the data is Value
    std::vector<std::uint8_t> Value;
    std::int64_t Size = 0;   // data size (largest among the extents), never negative
    std::int64_t EndVcn = 0; // one past the highest last VCN of the extents
    std::uint16_t Flags = 0; // attribute flags of the first extent (compression)
    std::uint8_t CompressionUnit = 0;
    std::int64_t InitializedSize = -1; // bytes past it read as zeros; -1 when unknown
    std::int64_t AllocatedSize = 0;    // of the extent from VCN 0
    bool Complete = true;              // every extent was found and decoded
    RunMap Runs;

    void Clear();
    // The attribute is flagged compressed. A sparse one is not: its odd-length holes are
    // plain holes, and reading its data as LZNT1 would ruin it.
    bool MayBeCompressed() const;
    bool Sparse() const;
};

// How extension records are fetched: through the cache without filling it, or directly.
enum class RecordFetch { Uncached, Direct };

// Adds one $DATA attribute (an extent, or the resident value) to out. Call
// out.Runs.Finish() after the last one.
void AddStreamPiece(const class Attribute& a, DataStream& out);

class DataStreamReader {
  public:
    DataStreamReader(NtfsVolume& volume, RecordFetch fetch) : volume_(volume), fetch_(fetch) {}

    // Fills out for base record number recordNo; false when it has no unnamed $DATA.
    [[nodiscard]] bool Collect(std::uint32_t recordNo, const ByteReader& base, DataStream& out);

  private:
    [[nodiscard]] bool Fetch(std::uint32_t n);

    NtfsVolume& volume_;
    RecordFetch fetch_;
    std::vector<std::uint8_t> list_;
    std::vector<std::uint8_t> extension_;
};

} // namespace dorvane
