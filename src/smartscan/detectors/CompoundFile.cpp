// Compound-file Office documents (DOC, XLS, PPT): a strict header test, the stream names
// of the first directory sectors, and the length from the allocation table: the sectors
// up to the last one in use, plus the header sector.

#include "smartscan/detectors/DetectorKit.h"
#include "smartscan/detectors/Detectors.h"

#include <algorithm>
#include <array>

namespace dorvane::carve {

namespace {

constexpr std::uint32_t kLastSectorNumber = 0xFFFFFFFA; // above: free, end of chain, special
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr int kHeaderDifatEntries = 109;
// More table sectors than this describe a file of over 64 GiB (512-byte sectors):
// the header is damaged, and reading them all would take unbounded time.
constexpr std::uint32_t kMaxTableSectors = 1u << 20;

bool HeaderLooksRight(const ByteReader& h) {
    using namespace std::string_view_literals;
    if (h.size() < 512 || !BytesAre(h, 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv)) return false;
    for (int i = 8; i < 24; ++i)
        if (h.u8(static_cast<std::uint64_t>(i)) != 0) return false;
    const std::uint16_t major = h.u16(26);
    const std::uint16_t shift = h.u16(30);
    if ((major != 3 && major != 4) || h.u16(28) != 0xFFFE || (shift != 9 && shift != 12) || h.u16(32) != 6)
        return false;
    for (int i = 34; i < 40; ++i)
        if (h.u8(static_cast<std::uint64_t>(i)) != 0) return false;
    return h.u32(56) == 4096 && (h.u32(72) != 0 || h.u32(68) == kEndOfChain);
}

struct StreamNames {
    std::array<std::string_view, 3> names;
};

const StreamNames& NamesOf(std::int32_t typeId) {
    static const StreamNames kDoc{{"WordDocument", "0Table", "1Table"}};
    // Excel 5.0 and 95 name their workbook stream "Book".
    static const StreamNames kXls{{"Workbook", "Book", {}}};
    static const StreamNames kPpt{{"PowerPoint Document", "Current User", {}}};
    return typeId == 7 ? kXls : typeId == 8 ? kPpt : kDoc;
}

// A directory entry's name: UTF-16 up to 32 units or the first U+0000, non-ASCII as "?".
std::string_view EntryName(const ByteReader& entry, std::array<char, 32>& out) {
    std::size_t n = 0;
    for (; n < 32; ++n) {
        const std::uint16_t unit = entry.u16(n * 2);
        if (unit == 0) break;
        out[n] = unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return {out.data(), n};
}

bool HasStreamNamed(CarveContext& cx, SmartStream& stream, std::uint64_t start, const ByteReader& h,
                    std::int32_t typeId) {
    const ByteReader first = FetchBytes(stream, start, 4096, cx.Secondary());
    if (first.size() < 4096) return false;
    const std::uint64_t b = h.u16(30) == 9 ? 512 : 4096;
    // The directory's first sectors, as many as fit one read.
    const std::uint64_t want =
        std::min<std::uint64_t>(b * (std::uint64_t{h.u32(40)} + 1), CarveContext::kChunk);
    const ByteReader dir = FetchBytes(stream, start + b * (std::uint64_t{h.u32(48)} + 1),
                                      static_cast<std::size_t>(want), cx.Primary());
    if (dir.size() < want) return false;
    const StreamNames& wanted = NamesOf(typeId);
    std::array<char, 32> buffer{};
    for (std::uint64_t at = 0; at + 128 <= dir.size(); at += 128) {
        const ByteReader entry = dir.sub(at, 128);
        const std::uint8_t kind = entry.u8(66);
        if ((kind != 1 && kind != 2 && kind != 5) || entry.u16(64) == 0) continue;
        const std::string_view name = EntryName(entry, buffer);
        for (std::string_view w : wanted.names)
            if (!w.empty() && name == w) return true;
    }
    return false;
}

// True when no table sector is listed twice.
bool AllDistinct(CarveContext& cx) {
    auto& sorted = cx.sortedSectors;
    sorted.assign(cx.tableSectors.begin(), cx.tableSectors.end());
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

} // namespace

bool DetectCompoundFile(CarveContext& cx, SmartStream& stream, std::uint64_t start, ByteReader sector,
                        std::int32_t typeId) {
    return HeaderLooksRight(sector) && HasStreamNamed(cx, stream, start, sector, typeId);
}

Measurement MeasureCompoundFile(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t) {
    // The header is copied: the sector reads below reuse the scratch buffers.
    std::array<std::uint8_t, 512> header{};
    if (stream.ReadAt(start, header) < header.size() || cx.AllocationStop(stream, start + header.size()))
        return {};
    const ByteReader h(header.data(), header.size());
    const std::uint16_t shift = h.u16(30);
    if (shift != 9 && shift != 12) return {};
    const std::uint64_t b = std::uint64_t{1} << shift;
    const std::uint32_t tableCount = h.u32(44);
    if (tableCount > kMaxTableSectors) return {};

    cx.tableSectors.clear();
    for (int i = 0; i < kHeaderDifatEntries; ++i) {
        const std::uint32_t s = h.u32(76 + 4 * static_cast<std::uint64_t>(i));
        if (s <= kLastSectorNumber) cx.tableSectors.push_back(s);
    }
    if (h.u32(72) != 0) {
        // The chain may not run longer than the header says, nor longer than the most
        // table sectors accepted need.
        const std::uint64_t perSector = b / 4 - 1;
        std::uint64_t difatLeft = std::min<std::uint64_t>(h.u32(72), kMaxTableSectors / perSector + 1);
        for (std::uint32_t s = h.u32(68); s < 0xFFFFFFFB;) {
            if (difatLeft-- == 0 || cx.AllocationStop(stream, start + (s + std::uint64_t{1}) * b) ||
                cx.StopRequested())
                return {};
            cx.Tick();
            const ByteReader d = FetchBytes(stream, start + (s + std::uint64_t{1}) * b, b, cx.Primary());
            if (d.size() < b) return {};
            for (std::uint64_t i = 0; i < perSector; ++i) {
                const std::uint32_t t = d.u32(4 * i);
                if (t > kLastSectorNumber) continue;
                // More than the header counts can never match it: a looping chain ends here.
                if (cx.tableSectors.size() >= tableCount) return {};
                cx.tableSectors.push_back(t);
            }
            s = d.u32(4 * perSector);
        }
    }
    if (tableCount != cx.tableSectors.size() || !AllDistinct(cx)) return {};

    std::uint64_t inUse = 0; // L: one past the last entry that is not free
    std::uint64_t index = 0;
    for (const std::uint32_t t : cx.tableSectors) {
        if (cx.StopRequested()) return {};
        cx.Tick();
        const ByteReader table = FetchBytes(stream, start + (t + std::uint64_t{1}) * b, b, cx.Primary());
        if (table.size() < b) return {};
        for (std::uint64_t i = 0; i < b / 4; ++i, ++index)
            if (table.u32(4 * i) != kFree) inUse = index + 1;
    }
    if (inUse <= 2) return {};
    return {(inUse + 1) * b, 0, true};
}

} // namespace dorvane::carve
