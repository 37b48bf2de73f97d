/*
 * Builds a one-bit-per-cluster map of the clusters whose FAT32 table entry is nonzero. Each table
 * copy is read in 1 MiB raw chunks, and the copies are ANDed, so a cluster counts as used only
 * when every copy read marks it. Load must succeed first. InUse, AllInUse, NextFree and NextInUse
 * then answer queries on the bits, treating clusters past clusters_ as free.
 */
#include "fat/FatUseMap.h"

#include <algorithm>

#include "base/ByteReader.h"
#include "base/CheckedMath.h"
#include "engine/ScanContext.h"

namespace dorvane {

namespace {

// Each raw read covers 1 MiB, which is 262144 four-byte entries.
constexpr std::uint64_t kChunk = 1u << 20;
// A FAT32 entry's top four bits are reserved and carry no link.
constexpr std::uint32_t kEntryMask = 0x0FFFFFFF;

// Bits first .. last of word w (inclusive, both below 64).
std::uint64_t Span(unsigned first, unsigned last) {
    // Bit 63 is special-cased because shifting by 64 is undefined. Span(3, 5) gives 0b111000.
    const std::uint64_t upper = last == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (last + 1)) - 1;
    return upper & ~((std::uint64_t{1} << first) - 1);
}

} // namespace

bool FatUseMap::ReadCopy(ScanContext& ctx, int copy, std::vector<std::uint64_t>& bits) {
    const DriveInfo& d = ctx.drive;
    const auto start =
        CheckedMul<std::int64_t>(d.FatReserved + static_cast<std::int64_t>(copy) * d.FatSize, d.SectorBytes);
    if (!start || !ctx.raw) return false;
    std::vector<std::uint8_t> chunk(kChunk);
    const std::uint64_t bytes = clusters_ * 4;
    for (std::uint64_t done = 0; done < bytes;) {
        if (ctx.Stopped()) return false;
        // Both values are multiples of 4, so no entry is split across chunks.
        const std::uint64_t n = std::min(kChunk, bytes - done);
        const RawResult r = ctx.raw->RawReadAt(d, chunk.data(), n, *start + static_cast<std::int64_t>(done));
        // A failed or short read discards the whole copy, because its unread entries would
        // otherwise read as free.
        if (!r.ok || r.bytes < n) return false;
        const ByteReader in(chunk.data(), n);
        const std::uint64_t first = done / 4;
        for (std::uint64_t i = 0; i < n / 4; ++i)
            if (in.u32(i * 4) & kEntryMask) bits[(first + i) / 64] |= std::uint64_t{1} << ((first + i) % 64);
        done += n;
    }
    return true;
}

bool FatUseMap::Load(ScanContext& ctx) {
    loaded_ = false;
    bits_.clear();
    clusters_ = 0;
    const DriveInfo& d = ctx.drive;
    if (!d.Fat32Found || d.SectorBytes == 0 || d.FatSize == 0 || d.FatClusters <= 0) return false;
    // Entries past the clusters the region can hold, or past the table, name nothing.
    const std::uint64_t tableEntries = std::uint64_t{d.FatSize} * d.SectorBytes / 4;
    // For example, a 1000-sector table of 512-byte sectors holds 128000 entries; with 100000
    // clusters, clusters_ is 100002, entries 0 and 1 included.
    clusters_ = std::min<std::uint64_t>(tableEntries, static_cast<std::uint64_t>(d.FatClusters) + 2);
    const std::size_t words = static_cast<std::size_t>((clusters_ + 63) / 64);
    std::vector<int> copies;
    if (d.FatCount >= 2 && ctx.fatSecondCopyOnly && *ctx.fatSecondCopyOnly)
        copies = {1};
    else if (d.FatCount >= 2)
        copies = {0, 1};
    else
        copies = {0};
    bool any = false;
    std::vector<std::uint64_t> bits;
    for (const int copy : copies) {
        bits.assign(words, 0);
        if (!ReadCopy(ctx, copy, bits)) continue; // the other copy stands alone
        if (!any)
            bits_ = bits;
        else
            for (std::size_t w = 0; w < words; ++w)
                bits_[w] &= bits[w];
        any = true;
    }
    loaded_ = any;
    // With no copy read, clusters_ 0 makes every query treat all clusters as free.
    if (!any) clusters_ = 0;
    return loaded_;
}

bool FatUseMap::AllInUse(std::uint64_t first, std::uint64_t last) const {
    // Clusters past the table are free, so a range reaching them cannot be all in use.
    if (first > last || last >= clusters_) return false;
    for (std::uint64_t w = first / 64; w <= last / 64; ++w) {
        // Only the end words are partial. For first 70 and last 130, word 1 checks bits 6..63 and
        // word 2 checks bits 0..2.
        const unsigned from = w == first / 64 ? static_cast<unsigned>(first % 64) : 0;
        const unsigned to = w == last / 64 ? static_cast<unsigned>(last % 64) : 63;
        const std::uint64_t mask = Span(from, to);
        if ((bits_[w] & mask) != mask) return false;
    }
    return true;
}

std::uint64_t FatUseMap::Next(std::uint64_t from, std::uint64_t to, bool inUse) const {
    // An empty range has no answer, which is reported as to + 1.
    if (from > to) return to + 1;
    // Past the table every cluster is free.
    if (from >= clusters_) return inUse ? to + 1 : from;
    // The scan stops at the table's end; anything beyond it is handled by the return values below.
    const std::uint64_t last = std::min(to, clusters_ - 1);
    for (std::uint64_t w = from / 64; w <= last / 64; ++w) {
        std::uint64_t bits = inUse ? bits_[w] : ~bits_[w];
        // Bits below from in the first word are dropped.
        if (w == from / 64) bits &= ~std::uint64_t{0} << (from % 64);
        if (bits) {
            const std::uint64_t at = w * 64 + static_cast<std::uint64_t>(__builtin_ctzll(bits));
            // A bit found past last lies in the tail of the final word. A free search that was cut
            // at the table's end then reports the first cluster past the table, which is free;
            // otherwise there is no match in the range.
            return at <= last ? at : (inUse || last == to ? to + 1 : last + 1);
        }
    }
    // The same rule applies when the scan finds no bit.
    return inUse || last == to ? to + 1 : last + 1;
}

} // namespace dorvane
