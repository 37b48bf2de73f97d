/*
 * Gathers a file's unnamed data stream into a DataStream. Collect reads the attribute list when
 * present and fetches each extension record it names. Extensions not pointing back at the base
 * record are rejected. It hands every matching $DATA extent to AddStreamPiece, which merges sizes,
 * header fields and runs. Without a list, or when the list yields nothing, the base record's own
 * $DATA is used. Any unreadable list, failed fetch or undecodable extent clears Complete without
 * stopping the walk.
 */
#include "ntfs/DataStream.h"

#include <algorithm>
#include <limits>

#include "ntfs/MftRecord.h"
#include "ntfs/NtfsLayout.h"
#include "ntfs/NtfsVolume.h"

namespace dorvane {

using namespace ntfs;

namespace {
constexpr std::uint64_t kListBytesMax = 16ull << 20;
}

void DataStream::Clear() {
    Found = false;
    Resident = false;
    Value.clear();
    Size = 0;
    EndVcn = 0;
    Flags = 0;
    CompressionUnit = 0;
    // -1 marks the initialized size as unknown, and Complete stays true until some part fails.
    InitializedSize = -1;
    AllocatedSize = 0;
    Complete = true;
    Runs.Clear();
}

bool DataStream::MayBeCompressed() const {
    return (Flags & attr::kFlagCompressed) != 0;
}

bool DataStream::Sparse() const {
    return (Flags & attr::kFlagSparse) != 0;
}

bool DataStreamReader::Fetch(std::uint32_t n) {
    return fetch_ == RecordFetch::Direct ? volume_.ReadFileRecordDirect(n, extension_)
                                         : volume_.ReadFileRecord(n, extension_, false);
}

void AddStreamPiece(const Attribute& a, DataStream& out) {
    // Only the first resident piece supplies Value; a later one only keeps Found set.
    if (!a.NonResident()) {
        if (!out.Found) {
            const ByteReader v = a.Value();
            out.Value.assign(v.data(), v.data() + v.size());
            out.Resident = true;
            out.Size = std::max<std::int64_t>(out.Size, a.ValueLength());
        }
        out.Found = true;
        return;
    }
    if (out.Resident) { // a resident piece beside non-resident ones is damage; the runs win
        out.Resident = false;
        out.Value.clear();
        out.Size = 0;
    }
    out.Found = true;
    // Flags and sizes are taken only from the extent starting at VCN 0; other extents contribute
    // just data size and runs.
    if (a.FirstVcn() == 0) {
        out.Flags = a.Flags();
        out.CompressionUnit = a.CompressionUnit();
        out.InitializedSize = a.InitializedSize();
        out.AllocatedSize = a.AllocatedSize();
    }
    out.Size = std::max<std::int64_t>(out.Size, a.DataSize());
    if (!out.Runs.AddExtent(a)) out.Complete = false;
    const std::int64_t last = a.LastVcn();
    // Negative last VCNs are skipped, and INT64_MAX is skipped so that last + 1 cannot overflow.
    if (last >= 0 && last < std::numeric_limits<std::int64_t>::max())
        out.EndVcn = std::max(out.EndVcn, last + 1);
}

bool DataStreamReader::Collect(std::uint32_t recordNo, const ByteReader& base, DataStream& out) {
    out.Clear();
    if (auto list = FindAttribute(base, kAttributeList)) {
        // A list that cannot be read whole may hide extents.
        if (!volume_.ReadAttributeValue(*list, list_, kListBytesMax)) out.Complete = false;
        // A negative stream size is treated as 0. Entries are parsed only within the declared
        // value size, not the whole buffer read.
        const auto valueBytes = static_cast<std::uint64_t>(std::max<std::int64_t>(list->StreamSize(), 0));
        const ByteReader entries = ByteReader(list_.data(), list_.size()).sub(0, valueBytes);
        // Only the most recently fetched extension is remembered, so consecutive entries in one
        // record share a single fetch, and -1 means none yet.
        std::int64_t fetched = -1;
        bool fetchedOk = false;
        ForEachListEntry(entries, [&](const AttributeListEntry& e) {
            // Named $DATA entries and other attribute types are skipped, and returning true
            // continues the walk.
            if (e.Type != kData || e.NameLength != 0) return true;
            ByteReader rec = base;
            if (e.Record != recordNo) {
                if (e.Record != fetched) {
                    fetched = e.Record;
                    // An extension record now serving another file would hand over its data.
                    fetchedOk =
                        Fetch(e.Record) &&
                        ByteReader(extension_.data(), extension_.size()).u32(record::kBaseRecord) == recordNo;
                }
                if (!fetchedOk) {
                    out.Complete = false;
                    // A missing extension only marks the stream incomplete; the remaining entries
                    // are still read.
                    return true;
                }
                rec = ByteReader(extension_.data(), extension_.size());
            }
            for (auto a = FindAttribute(rec, kData); a; a = FindAttribute(rec, kData, a->Offset() + 1)) {
                // Non-resident attributes are matched by starting VCN; a resident one can only
                // answer an entry at VCN 0. Only the first match in the record is taken.
                if (a->NonResident() ? a->FirstVcn() == e.FirstVcn : e.FirstVcn == 0) {
                    AddStreamPiece(*a, out);
                    break;
                }
            }
            return true;
        });
    }
    if (!out.Found) {
        // Without a list, or when the list gave nothing, the first $DATA of the base record is
        // used.
        if (auto a = FindAttribute(base, kData)) AddStreamPiece(*a, out);
    }
    out.Runs.Finish();
    // DataSize can read negative from a damaged record, and this restores the field's non-negative
    // rule.
    out.Size = std::max<std::int64_t>(out.Size, 0);
    return out.Found;
}

} // namespace dorvane
