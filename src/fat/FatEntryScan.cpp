#include "fat/FatEntryScan.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "base/ByteReader.h"
#include "engine/ScanContext.h"
#include "fat/FatDirEntry.h"

namespace dorvane {

namespace {

constexpr std::uint8_t kRejectedAttributes = kAttrVolume | 0x40 | 0x80;
constexpr double kUnixEpochDays = 25569.0; // 1970-01-01 in days since 1899-12-30
constexpr std::uint8_t kLastPiece = 0x40;
constexpr std::uint8_t kOrdinalMask = 0x1F;

// Bytes a short name or extension may hold after its first character: upper case, digits,
// blanks (padding), OEM characters and a few marks, but no lower case, control characters
// or the marks long names alone may carry.
bool ShortNameByte(std::uint8_t c) {
    if (c < 0x20 || (c >= 'a' && c <= 'z')) return false;
    switch (c) {
    case '"':
    case '*':
    case '+':
    case ',':
    case '.':
    case '/':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '[':
    case '\\':
    case ']':
    case '|':
        return false;
    default:
        return true;
    }
}

// The first byte may also be the deletion mark (0xE5, or 0x05 for a real 0xE5), never a blank.
bool FirstNameByte(std::uint8_t c) {
    return c == 0x05 || (c != ' ' && ShortNameByte(c));
}

bool Between(double t, const FatEntryScan& s) {
    return t > s.dateFloor && t < s.now;
}

// mkfs.fat stamps the label with a creation time as well; Windows leaves it 0.
bool VolumeLabel(const ByteReader& r, const FatEntryScan& s) {
    if (r.u8(11) != kAttrVolume) return false;
    if (r.u8(12) || r.u8(13) || r.u16(20) || r.u16(26) || r.u32(28)) return false;
    const bool noCreation = r.u16(14) == 0 && r.u16(16) == 0;
    if (!noCreation && !Between(DosDateTime(r.u16(16), r.u16(14)), s)) return false;
    return Between(DosDateTime(r.u16(24), r.u16(22)), s);
}

// "." or ".." with the folder bit: the first two slots of every folder but the root.
bool DotEntry(const std::uint8_t* p, unsigned dots) {
    if (!(p[11] & kAttrFolder) || (p[11] & kRejectedAttributes)) return false;
    for (unsigned i = 0; i < 11; ++i)
        if (p[i] != (i < dots ? '.' : ' ')) return false;
    return true;
}

std::uint32_t FirstClusterOf(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[21]) << 24) | (static_cast<std::uint32_t>(p[20]) << 16) |
           (static_cast<std::uint32_t>(p[27]) << 8) | p[26];
}

bool ValidDosTime(std::uint16_t t) {
    return (t & 0x1F) < 30 && ((t >> 5) & 0x3F) < 60 && (t >> 11) < 24;
}

// A file (size above 0, no larger than the region) or a folder (size 0) whose fields look
// like an entry's: created after the date floor, written before now, times of day that
// exist. Deleted entries of folders keep their attributes, so a found folder entry may
// name a folder deleted long ago.
bool AcceptableShortEntry(const ByteReader& r, const FatEntryScan& s, std::int64_t clusters,
                          std::int64_t regionBytes) {
    const std::uint8_t attr = r.u8(11);
    if (attr & kRejectedAttributes) return false;
    const std::uint32_t first = (static_cast<std::uint32_t>(r.u16(20)) << 16) | r.u16(26);
    if (first < 2 || static_cast<std::int64_t>(first) >= clusters) return false;
    const std::uint32_t size = r.u32(28);
    if ((attr & kAttrFolder) ? size != 0 : size == 0 || size > regionBytes) return false;
    if (!ValidDosTime(r.u16(14)) || !ValidDosTime(r.u16(22))) return false;
    if (!Between(DosDateTime(r.u16(16), r.u16(14)), s)) return false;
    const double written = DosDateTime(r.u16(24), r.u16(22));
    if (written <= 0 || written >= s.now) return false;
    if (!FirstNameByte(r.u8(0))) return false;
    for (unsigned i = 1; i < 11; ++i)
        if (!ShortNameByte(r.u8(i))) return false;
    // A blank inside the base name (not the padding behind it).
    unsigned end = 8;
    while (end > 0 && r.u8(end - 1) == ' ')
        --end;
    for (unsigned i = 1; i < end; ++i)
        if (r.u8(i) == ' ' && r.u8(1) != 0x14) return false;
    return true;
}

// Pieces of one long name share their first byte when deleted (0xE5); live ones carry
// falling ordinals instead.
bool SameName(std::uint8_t first, std::uint8_t b) {
    return first == b || (first != kFatDeletedMark && b != kFatDeletedMark);
}

// Whether the first piece on disk holds the name's end: the last piece of a live name is
// flagged; a deleted one lost its flag, but a name ends with U+0000 unless its length is
// a multiple of 13.
bool EndsName(const std::uint8_t* piece) {
    if (piece[0] != kFatDeletedMark) return piece[0] & kLastPiece;
    static constexpr unsigned kAt[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    for (const unsigned at : kAt)
        if (piece[at] == 0 && piece[at + 1] == 0) return true;
    return false;
}

// The long-name pieces before the short slot at index short, gathered into s.longName.
struct Run {
    std::size_t first = 0; // slot index of the first piece
    std::size_t pieces = 0;
    std::uint8_t checksum = 0;
    std::uint8_t lead = 0;   // byte 0 of the first piece
    std::uint8_t lowest = 0; // ordinal of the last piece (0: deleted)
};

} // namespace

std::uint8_t ShortNameChecksum(const std::uint8_t* name11) {
    std::uint8_t sum = 0;
    for (unsigned i = 0; i < 11; ++i)
        sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + name11[i]);
    return sum;
}

FatEntryScan FatEntryScan::Begin(const ScanContext& ctx) {
    FatEntryScan s;
    const double seconds = static_cast<double>(std::time(nullptr)) + static_cast<double>(ctx.utcOffset);
    s.now = kUnixEpochDays + seconds / 86400.0;
    return s;
}

void ExamineFatEntries(ScanContext& ctx, FatEntryScan& s, const std::uint8_t* block, std::size_t length,
                       std::int64_t blockStartSector) {
    if (!block || length < kFatEntryBytes) return;
    DriveInfo& d = ctx.drive;
    const std::uint32_t sectorBytes = d.SectorBytes ? d.SectorBytes : 512;
    const std::int64_t base = blockStartSector * static_cast<std::int64_t>(sectorBytes);
    // Entries of a volume formatted over may number clusters of another size than the
    // volume's now: at most one cluster per sector of the region.
    const std::int64_t clusters = std::max<std::int64_t>(d.FatClusters, d.TotalSectors) + 2;
    const std::int64_t regionBytes = d.TotalSectors * static_cast<std::int64_t>(sectorBytes);
    const std::size_t slots = length / kFatEntryBytes;
    const auto sectorStart = [&](std::size_t slot) { return slot * kFatEntryBytes % sectorBytes == 0; };
    const auto noteHead = [&](const Run& run, std::size_t end) {
        if (!sectorStart(end)) return;
        FoundFatNameHead h;
        h.End = base + static_cast<std::int64_t>(end * kFatEntryBytes);
        s.longName.Build(h.Text);
        StripTrailingQuestionMarks(h.Text);
        h.Checksum = run.checksum;
        h.LowestOrdinal = run.lead == kFatDeletedMark ? 0 : run.lowest;
        s.heads.push_back(std::move(h));
    };
    // Most slots of a volume are file data. One pass without branches marks the slots that
    // may start something (a long-name piece, a label, "." or an entry with a first cluster
    // the region can hold); only those are looked at.
    const auto highest = static_cast<std::uint32_t>(std::min<std::int64_t>((clusters - 1) >> 16, 0xFFFF));
    s.candidates.assign((slots + 63) / 64, 0);
    for (std::size_t word = 0; word < s.candidates.size(); ++word) {
        std::uint64_t marks = 0;
        const std::size_t count = std::min<std::size_t>(64, slots - word * 64);
        const std::uint8_t* p = block + word * 64 * kFatEntryBytes;
        for (std::size_t k = 0; k < count; ++k, p += kFatEntryBytes) {
            const unsigned attr = p[11];
            const unsigned high = p[20] | static_cast<unsigned>(p[21]) << 8;
            const bool entry =
                (attr != 0) & ((attr & kRejectedAttributes) == 0) & ((high <= highest) | (p[0] == '.'));
            marks |= static_cast<std::uint64_t>(entry | (attr == kAttrLongName) | (attr == kAttrVolume)) << k;
        }
        s.candidates[word] = marks;
    }
    FatDirEntry e;
    std::size_t next = 0; // slots before this were taken by a name already
    for (std::size_t word = 0; word < s.candidates.size(); ++word) {
        for (std::uint64_t bits = s.candidates[word]; bits; bits &= bits - 1) {
            std::size_t i = word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
            if (i < next) continue;
            // One pass per name: a name cut short by the pieces of another starts over there.
            for (bool restart = true; restart;) {
                restart = false;
                next = i + 1;
                const std::uint8_t* p = block + i * kFatEntryBytes;
                Run run;
                if (p[11] == kAttrLongName) {
                    s.longName.Reset();
                    run.first = i;
                    run.lead = p[0];
                    run.checksum = p[13];
                    for (; i < slots; ++i) {
                        p = block + i * kFatEntryBytes;
                        if (p[11] != kAttrLongName || p[13] != run.checksum || !SameName(run.lead, p[0]))
                            break;
                        std::memcpy(e.bytes.data(), p, kFatEntryBytes);
                        s.longName.AddPiece(e);
                        run.lowest = p[0] & kOrdinalMask;
                        ++run.pieces;
                    }
                    if (i >= slots) { // the name goes on in the next block, or nowhere
                        noteHead(run, slots);
                        return;
                    }
                    next = i + 1;
                    if (p[11] == kAttrLongName) { // the pieces of another name start here
                        noteHead(run, i);
                        restart = true;
                        continue;
                    }
                }
                const ByteReader r(p, kFatEntryBytes);
                if (sectorStart(i) && i + 1 < slots && DotEntry(p, 1) && DotEntry(p + kFatEntryBytes, 2)) {
                    if (run.pieces) noteHead(run, i);
                    s.folders.push_back({base + static_cast<std::int64_t>(i * kFatEntryBytes),
                                         FirstClusterOf(p), FirstClusterOf(p + kFatEntryBytes)});
                    ++s.found;
                    next = i + 2;
                    break;
                }
                if (VolumeLabel(r, s)) {
                    // The root folder's first cluster begins with the label: without a boot sector
                    // it is the best guess of where the data area starts.
                    if (!d.Fat32Found && d.SectorBytes > 0) {
                        const std::int64_t sector =
                            blockStartSector + static_cast<std::int64_t>(i * kFatEntryBytes / d.SectorBytes);
                        if (sector >= 0 && sector < static_cast<std::int64_t>(d.FatDataStart))
                            d.FatDataStart = static_cast<std::uint32_t>(sector);
                    }
                    break;
                }
                if (!AcceptableShortEntry(r, s, clusters, regionBytes)) {
                    if (run.pieces) noteHead(run, i);
                    break;
                }
                const bool deleted = p[0] == kFatDeletedMark;
                // Pieces that belong to this entry: the same deletion state, and for a live entry
                // its own checksum down to the first piece.
                const bool own = run.pieces > 0 && (run.lead == kFatDeletedMark) == deleted &&
                                 (deleted || (run.checksum == ShortNameChecksum(p) && run.lowest == 1));
                if (run.pieces && !own) noteHead(run, i);
                FoundFatEntry found;
                found.Offset = base + static_cast<std::int64_t>(i * kFatEntryBytes);
                found.NameStart = found.Offset;
                std::memcpy(found.Bytes.data(), p, kFatEntryBytes);
                std::memcpy(e.bytes.data(), p, kFatEntryBytes);
                if (own) {
                    s.longName.Build(s.name);
                    StripTrailingQuestionMarks(s.name);
                    found.LongName = true;
                    found.Checksum = run.checksum;
                    found.NameFrom = deleted ? 0 : run.lead & kOrdinalMask;
                    found.NameStart = base + static_cast<std::int64_t>(run.first * kFatEntryBytes);
                    found.OpenStart = sectorStart(run.first) && !EndsName(block + run.first * kFatEntryBytes);
                } else {
                    const std::size_t chars = BuildShortName(e, s.name, *ctx.oemCodePage);
                    ReplaceDeletedMark(s.name, chars, 2);
                    found.Checksum = ShortNameChecksum(p);
                    found.OpenStart = sectorStart(i);
                }
                if (!AcceptableName(s.name)) break;
                found.Name = s.name;
                s.entries.push_back(std::move(found));
                ++s.found;
            }
        }
    }
}

bool ClusterMarked(const ScanContext& ctx, std::uint32_t cluster) {
    const auto& marks = ctx.drive.ClusterMarks;
    return cluster < marks.size() && marks[cluster] != 0;
}

void MarkCluster(ScanContext& ctx, std::uint32_t cluster) {
    auto& marks = ctx.drive.ClusterMarks;
    // Grown only for clusters of the volume: a hostile number never sizes the array.
    if (cluster >= marks.size() && cluster > ctx.drive.FatClusters) return;
    if (cluster >= marks.size()) marks.resize(static_cast<std::size_t>(cluster) + 1, 0);
    marks[cluster] = 1;
}

} // namespace dorvane
