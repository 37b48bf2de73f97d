/*
 * Builds NTFS multi-sector structures in their on-disk form and maps stream bytes to volume bytes.
 * ProtectFixups stores a fixed record or index block as the disk holds it. CleanFileRecord uses
 * ProtectFixups to produce an empty file record, and NextUsn gives the update sequence number for
 * a rewritten record. MapStreamBytes turns a run list and a byte range of a stream into volume
 * extents for the writers.
 */
#include "erase/NtfsRecordBytes.h"

#include <algorithm>

#include "base/ByteReader.h"
#include "base/CheckedMath.h"
#include "erase/NtfsEraseLayout.h"
#include "ntfs/NtfsLayout.h"

namespace dorvane {

namespace {

// Both helpers write little-endian and do not check bounds; callers pass offsets inside the block.
void Put16(std::span<std::uint8_t> b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

bool ProtectFixups(std::span<std::uint8_t> block, std::uint16_t usn) {
    const ByteReader r(block);
    const std::uint64_t usa = r.u16(ntfs::record::kUsaOffset);
    const std::uint64_t count = r.u16(ntfs::record::kUsaCount);
    const std::uint64_t strides = block.size() / ntfs::kFixupStride;
    // The array needs one entry for the usn plus one per 512-byte stride. Worked example: a
    // 1024-byte record has 2 strides and needs count 3.
    if (strides == 0 || block.size() % ntfs::kFixupStride != 0 || count != strides + 1 ||
        !r.has(usa, 2 * count))
        return false;
    // The array must not reach into a stride's last two bytes, or saving them would
    // overwrite it.
    if (usa + 2 * count > ntfs::kFixupStride - 2) return false;
    Put16(block, usa, usn);
    // Entry i saves the last two bytes of stride i, and those two bytes then receive the usn.
    // Worked example: for a 1024-byte block, bytes 510–511 and 1022–1023 are moved.
    for (std::uint64_t i = 1; i <= strides; ++i) {
        const std::size_t end = ntfs::kFixupStride * i - 2;
        block[usa + 2 * i] = block[end];
        block[usa + 2 * i + 1] = block[end + 1];
        Put16(block, end, usn);
    }
    return true;
}

std::vector<std::uint8_t> CleanFileRecord(std::uint32_t recordBytes, std::uint32_t number,
                                          std::uint16_t sequence, std::uint16_t usn,
                                          std::uint16_t usaOffset) {
    using namespace ntfs_erase::record;
    std::vector<std::uint8_t> rec(recordBytes, 0);
    // A worked example of the layout: for 1024 bytes at usaOffset 0x30, count is 3 and the array
    // ends at 0x36. Rounding up to 8 puts the first attribute at 0x38, bytes in use at 0x40 and
    // the end marker at 0x38. At usaOffset 0x2A, the first attribute falls at 0x30.
    const std::uint16_t count = static_cast<std::uint16_t>(recordBytes / ntfs::kFixupStride + 1);
    const std::uint16_t firstAttribute = static_cast<std::uint16_t>((usaOffset + 2u * count + 7u) & ~7u);
    Put32(rec, ntfs::record::kSignature, ntfs::record::kSignatureValue);
    Put16(rec, ntfs::record::kUsaOffset, usaOffset);
    Put16(rec, ntfs::record::kUsaCount, count);
    Put16(rec, kSequence, sequence);
    Put16(rec, ntfs::record::kFirstAttribute, firstAttribute);
    Put32(rec, kBytesInUse, firstAttribute + 8u);
    Put32(rec, kBytesAllocated, recordBytes);
    // NTFS 3.0 records have no record-number field, and at usaOffset 0x2A the array itself
    // occupies that place.
    if (usaOffset >= kUsaOffset31) Put32(rec, kRecordNumber, number);
    Put32(rec, firstAttribute, kEndMarker);
    // The result of ProtectFixups is not checked; its bounds hold for the usaOffsets and sizes the
    // survey accepts.
    ProtectFixups(rec, usn);
    return rec;
}

// Worked examples: 0xFFFE gives 1, 0xFFFF wraps to 0 and also gives 1, and 5 gives 6.
std::uint16_t NextUsn(std::uint16_t usn) {
    const std::uint16_t next = static_cast<std::uint16_t>(usn + 1);
    return next == 0 || next == 0xFFFF ? 1 : next;
}

// The end is clamped to the block's size. A from at or past to zeros nothing and returns false.
bool ZeroSpan(std::span<std::uint8_t> block, std::uint64_t from, std::uint64_t to) {
    to = std::min<std::uint64_t>(to, block.size());
    bool changed = false;
    for (std::uint64_t i = from; i < to; ++i) {
        changed = changed || block[i] != 0;
        block[i] = 0;
    }
    return changed;
}

bool MapStreamBytes(const RunMap& runs, std::uint64_t clusterBytes, std::int64_t volumeClusters,
                    std::int64_t offset, std::int64_t count, std::vector<VolumeExtent>& out) {
    out.clear();
    const auto cb = static_cast<std::int64_t>(clusterBytes);
    // Overflow of offset + count is rejected up front, so the loop's offsets stay in range.
    if (cb <= 0 || offset < 0 || count < 0 || !CheckedAdd(offset, count)) return false;
    while (count > 0) {
        const std::int64_t vcn = offset / cb;
        const std::int64_t within = offset % cb;
        const VcnMapping m = runs.Map(vcn);
        // LCN 0 is rejected along with holes and unmapped VCNs, so no extent can start at the
        // volume's first cluster.
        if (!m.Found || m.Lcn <= 0 || m.Left <= 0) return false;
        const auto lastCluster = CheckedAdd(m.Lcn, m.Left);
        if (!lastCluster || *lastCluster > volumeClusters) return false;
        // Worked example with 4096-byte clusters: offset 5000 is VCN 1 plus 904 bytes. With 3
        // clusters left in the run, room is 11384 bytes and the extent starts at Lcn*4096 + 904.
        const std::int64_t room = m.Left * cb - within;
        const std::int64_t n = std::min(count, room);
        const std::int64_t at = m.Lcn * cb + within;
        // A piece that starts where the previous extent ends extends that extent, so contiguous
        // runs give one extent.
        if (!out.empty() && out.back().offset + out.back().bytes == at)
            out.back().bytes += n;
        else
            out.push_back({at, n});
        offset += n;
        count -= n;
    }
    return true;
}

} // namespace dorvane
