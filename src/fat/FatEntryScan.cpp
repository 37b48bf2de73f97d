#include "fat/FatEntryScan.h"

#include <ctime>

#include "base/ByteReader.h"
#include "engine/ScanContext.h"
#include "fat/FatDirEntry.h"
#include "fat/RawFatTable.h"

namespace dorvane {

namespace {

constexpr std::uint8_t kRejectedAttributes = kAttrFolder | kAttrVolume | 0x40 | 0x80;
constexpr double kUnixEpochDays = 25569.0; // 1970-01-01 in days since 1899-12-30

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

bool AcceptableShortEntry(const ByteReader& r, const FatEntryScan& s, std::int64_t clusters) {
    if (r.u8(11) & kRejectedAttributes) return false;
    const std::uint32_t first = (static_cast<std::uint32_t>(r.u16(20)) << 16) | r.u16(26);
    if (first < 2 || static_cast<std::int64_t>(first) >= clusters || r.u32(28) == 0) return false;
    if (!Between(DosDateTime(r.u16(16), r.u16(14)), s)) return false;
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

void AddRecord(ScanContext& ctx, FatEntryScan& s, const FatDirEntry& e) {
    const std::uint32_t first = e.FirstCluster(true);
    MarkCluster(ctx, first);
    FileInfo& r = ctx.AddFoundFile();
    r.Source = kSourceRawFat;
    r.Location = first;
    r.Size = e.Size();
    r.Name = s.name;
    r.Created = DosDateTime(e.CreatedDate(), e.CreatedTime());
    r.Modified = DosDateTime(e.ModifiedDate(), e.ModifiedTime());
    r.ParentId = 0;
    r.RecordSector = -1;
    r.RecordId = s.nextId--;
    r.Condition =
        static_cast<std::int8_t>(ctx.drive.Fat32Found ? RawCondition(ctx, first, r.Size) : kConditionUnknown);
    ctx.catalogue.CommitFoundFile();
    ++s.found;
}

} // namespace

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
    const std::size_t slots = length / kFatEntryBytes;
    FatDirEntry e;
    for (std::size_t i = 0; i < slots; ++i) {
        const std::uint8_t* p = block + i * kFatEntryBytes;
        const std::uint8_t attr = p[11];
        if (attr == 0) continue;
        bool longName = false;
        if (attr == kAttrLongName) {
            s.longName.Reset();
            const std::uint8_t lead = p[0];
            std::copy(p, p + kFatEntryBytes, e.bytes.begin());
            s.longName.AddPiece(e);
            while (++i < slots) {
                p = block + i * kFatEntryBytes;
                if (p[11] != kAttrLongName || !SameName(lead, p[0])) break;
                std::copy(p, p + kFatEntryBytes, e.bytes.begin());
                s.longName.AddPiece(e);
            }
            if (i >= slots) break;
            if (p[11] == kAttrLongName) { // the pieces of another name start here
                --i;
                continue;
            }
            longName = true;
        }
        const ByteReader r(p, kFatEntryBytes);
        if (VolumeLabel(r, s)) {
            // The root folder's first cluster begins with the label: without a boot sector
            // it is the best guess of where the data area starts.
            if (!d.Fat32Found && d.SectorBytes > 0) {
                const std::int64_t sector =
                    blockStartSector + static_cast<std::int64_t>(i * kFatEntryBytes / d.SectorBytes);
                if (sector >= 0 && sector < static_cast<std::int64_t>(d.FatDataStart))
                    d.FatDataStart = static_cast<std::uint32_t>(sector);
            }
            continue;
        }
        if (!AcceptableShortEntry(r, s, d.FatClusters)) continue;
        std::copy(p, p + kFatEntryBytes, e.bytes.begin());
        if (longName) {
            s.longName.Build(s.name);
            StripTrailingQuestionMarks(s.name);
        } else {
            const std::size_t chars = BuildShortName(e, s.name, *ctx.oemCodePage);
            ReplaceDeletedMark(s.name, chars, 2);
        }
        if (!AcceptableName(s.name) || ClusterMarked(ctx, e.FirstCluster(true))) continue;
        AddRecord(ctx, s, e);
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
