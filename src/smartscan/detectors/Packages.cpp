// OOXML (DOCX, XLSX, PPTX) and OpenDocument (ODT, ODS, ODP) packages: recognised by the
// first entry of the ZIP package, sized by the package's own end-of-central-directory
// record. One lookup per position serves the three detectors of a family and the measure.

#include "smartscan/detectors/DetectorKit.h"
#include "smartscan/detectors/Detectors.h"

#include <algorithm>

namespace dorvane::carve {

namespace {

using namespace std::string_view_literals;
constexpr std::string_view kEndRecord = "PK\x05\x06"sv;
constexpr std::string_view kLocalHeader = "PK\x03\x04"sv;
constexpr std::uint64_t kScanLimit = 0x4000001;
constexpr std::size_t kEndRecordBytes = 22;

// Looks for the package's end record: the first one that sits exactly where its central
// directory ends. Records before that point (archives stored inside the package) are passed.
void FindPackageEnd(CarveContext& cx, SmartStream& stream, std::uint64_t start, PackageCacheEntry& out) {
    std::uint64_t scanned = 0; // the work buffer's first byte
    std::uint64_t read = 0;    // bytes read from the candidate
    while (scanned < kScanLimit && !cx.AllocationStop(stream, start + read)) {
        cx.Tick();
        const std::size_t carried = static_cast<std::size_t>(read - scanned);
        const ByteReader work =
            FetchBytes(stream, start + scanned, carried + CarveContext::kChunk, cx.Primary());
        if (work.size() <= carried || cx.StopRequested()) return;
        read = scanned + work.size();
        const std::size_t len = work.size();
        std::size_t keep = len >= 3 ? len - 3 : 0;
        for (std::size_t i = 0; len >= 4;) {
            const std::size_t hit = FindBytes(work, i, len - 4, kEndRecord);
            if (hit == kNotFound) break;
            if (len - hit < kEndRecordBytes) {
                keep = hit;
                break;
            }
            const std::uint64_t end = std::uint64_t{work.u32(hit + 16)} + work.u32(hit + 12);
            if (scanned + hit == end) {
                out.directoryOffset = work.u32(hit + 16);
                out.directorySize = work.u32(hit + 12);
                out.packageSize = end + work.u16(hit + 20) + kEndRecordBytes;
                return;
            }
            if (scanned + hit < end) return; // a directory cannot end after its end record
            i = hit + 1;
        }
        scanned += keep;
    }
}

const PackageCacheEntry& LookUpPackage(CarveContext& cx, SmartStream& stream, std::uint64_t start,
                                       PackageCacheEntry& cache) {
    if (cache.valid && cache.streamId == stream.Id() && cache.position == start) return cache;
    cache = {};
    cx.BeginCandidate();
    FindPackageEnd(cx, stream, start, cache);
    cache.streamId = stream.Id();
    cache.position = start;
    cache.valid = true;
    return cache;
}

bool Complete(const PackageCacheEntry& p) {
    return p.packageSize != 0 && p.directoryOffset != 0 && p.directorySize != 0;
}

bool FirstEntryIs(const ByteReader& sector, std::string_view name) {
    return BytesAre(sector, 0, kLocalHeader) && sector.u16(26) == name.size() && BytesAre(sector, 30, name);
}

// Searches the sectors that hold the central directory for a part name, reading them in
// pieces that overlap by the name's length.
bool DirectoryNames(CarveContext& cx, SmartStream& stream, std::uint64_t start, const PackageCacheEntry& p,
                    std::string_view part) {
    const std::uint64_t from = start + (p.directoryOffset & ~std::uint64_t{511});
    const std::uint64_t total = (p.directorySize / 512 + 1) * 512;
    const std::size_t overlap = part.size() - 1;
    bool found = false;
    for (std::uint64_t at = 0; at < total;) {
        const std::size_t piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(CarveContext::kChunk, total - at));
        const ByteReader bytes = FetchBytes(stream, from + at, piece, cx.Secondary());
        if (bytes.size() < piece) return false; // the directory must be readable in full
        found = found || FindBytes(bytes, part) != kNotFound;
        if (at + piece >= total) break;
        at += piece - overlap;
    }
    return found;
}

std::string_view OfficePart(std::int32_t typeId) {
    return typeId == 10 ? "xl/workbook.xml" : typeId == 11 ? "ppt/presentation.xml" : "word/document.xml";
}

std::string_view OpenDocumentType(std::int32_t typeId) {
    return typeId == 13   ? "application/vnd.oasis.opendocument.spreadsheet"
           : typeId == 14 ? "application/vnd.oasis.opendocument.presentation"
                          : "application/vnd.oasis.opendocument.text";
}

Measurement FromCache(const PackageCacheEntry& cache, SmartStream& stream, std::uint64_t start) {
    if (!cache.valid || cache.streamId != stream.Id() || cache.position != start || cache.packageSize == 0)
        return {};
    return {cache.packageSize, 0, true};
}

} // namespace

bool DetectOfficeOpenXml(CarveContext& cx, SmartStream& stream, std::uint64_t start, ByteReader sector,
                         std::int32_t typeId) {
    if (sector.size() < 49 || !FirstEntryIs(sector, "[Content_Types].xml")) return false;
    const PackageCacheEntry& p = LookUpPackage(cx, stream, start, cx.officeOpenXml);
    return Complete(p) && DirectoryNames(cx, stream, start, p, OfficePart(typeId));
}

Measurement MeasureOfficeOpenXml(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t) {
    return FromCache(cx.officeOpenXml, stream, start);
}

bool DetectOpenDocument(CarveContext& cx, SmartStream& stream, std::uint64_t start, ByteReader sector,
                        std::int32_t typeId) {
    if (sector.size() < 39 || !FirstEntryIs(sector, "mimetype")) return false;
    const PackageCacheEntry& p = LookUpPackage(cx, stream, start, cx.openDocument);
    if (!Complete(p)) return false;
    const ByteReader head = FetchBytes(stream, start, 512, cx.Secondary());
    return head.size() == 512 && FindBytes(head, OpenDocumentType(typeId)) != kNotFound;
}

Measurement MeasureOpenDocument(CarveContext& cx, SmartStream& stream, std::uint64_t start, std::int32_t) {
    return FromCache(cx.openDocument, stream, start);
}

} // namespace dorvane::carve
