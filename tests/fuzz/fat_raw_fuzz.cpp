// Fuzzes the FAT32 side of the cluster scan: entry recognition over an arbitrary block,
// the folders rebuilt from what it found and their ratings, and the raw folder walk over
// a volume whose tables and folders come from the input, read through the raw reader.
//
// Input: byte 0 picks the probed geometry (table found, copies, cluster size, settings),
// byte 1 the root cluster; the rest lies from sector 1 on (the tables, then the data).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/Session.h"
#include "base/ByteReader.h"
#include "fat/FatEntryScan.h"
#include "fat/FatUseMap.h"
#include "fat/FoundFatRating.h"
#include "fat/FoundFatTree.h"
#include "fat/RawFatTable.h"
#include "fat/RawFatVolume.h"
#include "volume/ByteSource.h"

namespace {

using namespace dorvane;

constexpr std::uint32_t kFatSectors = 4;

void RawVolume(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    const std::uint8_t flags = data[0];
    const std::uint8_t root = data[1];
    std::vector<std::uint8_t> image(512, 0);
    image.insert(image.end(), data + 2, data + size);
    image.resize((image.size() + 511) / 512 * 512, 0);

    static Session s; // one session: its catalogue keeps its slots from run to run
    s.catalogue.ClearCatalogue();
    s.drives.clear();
    DriveInfo d;
    d.Letter = 'c';
    d.SectorBytes = 512;
    d.TotalSectors = static_cast<std::int64_t>(image.size() / 512);
    d.TotalBytes = static_cast<std::int64_t>(image.size());
    d.RegionEnd = d.TotalBytes;
    d.Fat32Found = flags & 1;
    d.FatCount = (flags & 2) ? 2 : 1;
    d.FatReserved = 1;
    d.FatSize = kFatSectors;
    d.FatSectorsPerCluster = 1u << ((flags >> 2) & 3);
    d.FatDataStart = 1 + d.FatCount * kFatSectors;
    d.FatRootCluster = 2u + root % 8;
    d.FatClusters = d.TotalBytes / (512 * d.FatSectorsPerCluster);
    s.drives.push_back(d);
    s.settings.detectExistingFiles = flags & 0x10;
    s.settings.detectZeroSizedFiles = flags & 0x20;
    s.fatSecondCopyOnly = flags & 0x40;
    s.rawReader.Open(std::make_shared<MemorySource>(std::move(image)));

    ScanContext ctx(s.Reporter(), s.stopRequest, s.texts, s.settings, s.catalogue, s.drives[0], 0, nullptr);
    ctx.raw = &s.rawReader;
    ctx.fatSecondCopyOnly = &s.fatSecondCopyOnly;
    if (flags & 0x80) LoadRawFatTables(ctx);
    AnalyzeFat32Tables(ctx);

    const std::size_t n = std::min<std::size_t>(s.catalogue.Count(), 8);
    for (std::size_t i = 0; i < n; ++i) {
        const FileInfo& f = s.catalogue.At(i);
        (void)RawCondition(ctx, static_cast<std::uint32_t>(f.Location), f.Size);
        (void)RawNextCluster(ctx, static_cast<std::uint32_t>(f.Location), true);
    }

    FatEntryScan scan = FatEntryScan::Begin(ctx);
    ExamineFatEntries(ctx, scan, data, size, 0);
    ExamineFatEntries(ctx, scan, data, size, 1); // the same bytes again, a sector on
    FoundFatTree tree(ctx, scan);
    tree.SetCurrent({d.FatDataStart, d.FatSectorsPerCluster}, d.FatRootCluster, {}, {});
    tree.Build();
    FatUseMap use;
    use.Load(ctx);
    FoundFatRater rater(ctx, use, tree.Geometries(), tree.CurrentGeometry());
    std::uint32_t owner = 0;
    for (const PlacedFatFile& f : tree.Files()) {
        const ByteReader e(scan.entries[f.Entry].Bytes.data(), 32);
        rater.Claim(owner++, f.Geometry, (std::int64_t{e.u16(20)} << 16) | e.u16(26), e.u32(28), 1.0, 0,
                    !f.Deleted);
    }
    rater.Settle();
    owner = 0;
    for (const PlacedFatFile& f : tree.Files()) {
        const ByteReader e(scan.entries[f.Entry].Bytes.data(), 32);
        (void)rater.Rate(owner++, f.Geometry, (std::int64_t{e.u16(20)} << 16) | e.u16(26), e.u32(28));
    }
    s.rawReader.Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RawVolume(data, size);
    return 0;
}
