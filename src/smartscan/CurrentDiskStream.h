#pragma once
// The stream a SmartScan run reads: the drive's bytes (a volume, a whole disk image or
// an unallocated stretch of a disk) at their offsets on the device, and the volume's
// allocation where its file system can be asked.

#include "engine/AllocationMap.h"
#include "smartscan/SmartStream.h"
#include "volume/ByteSource.h"
#include "volume/ReadDamage.h"

#include <memory>

namespace dorvane {

class TCurrentDiskStream final : public SmartStream {
  public:
    // source holds the drive from its first byte, which lies at partitionStart on the
    // device; allocation is relative to the drive (empty: every byte is free).
    TCurrentDiskStream(std::shared_ptr<ByteSource> source, std::uint64_t partitionStart,
                       AllocationMap allocation = {});

    // A read the device fails is tried again sector by sector: sectors that fail again
    // come back as zeros (counted in Damage()), so only the end of the drive ends a read.
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override;
    bool IsAllocated(std::uint64_t offset) override;
    std::uint64_t SkipAllocated(std::uint64_t offset, std::uint64_t end, std::uint64_t step) override;

    std::uint64_t PartitionStart() const { return start_; }
    std::uint64_t Length() const;
    bool AllocationKnown() const { return allocation_.Known(); }
    const ReadDamage& Damage() const { return damage_; }

  private:
    std::shared_ptr<ByteSource> source_;
    std::uint64_t start_;
    AllocationMap allocation_;
    ReadDamage damage_;
};

} // namespace dorvane
