// Fuzzes what the FAT analysis reads from disk: directory entries (short and long
// names, dates), recycle-bin index files, and the folder walk with its condition passes
// and data reads over a small volume whose tables and folders come from the input.
//
// Input: byte 0 picks the volume (FAT12, FAT16, FAT32), the settings and whether the
// table copies differ; bytes 1-2 split the rest into what goes over the tables (from the
// first copy on; also over the second unless they differ) and what goes over the folders
// (the FAT12/16 root region, or cluster 2 on, where the FAT32 root is).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/Session.h"
#include "engine/DataSink.h"
#include "fat/FatData.h"
#include "fat/FatDefaultScan.h"
#include "fat/FatDirEntry.h"
#include "fat/FatLongName.h"
#include "support/CountingSink.h"
#include "view/Recycler.h"
#include "volume/ByteSource.h"

namespace {

using namespace dorvane;

struct Layout {
    std::uint8_t kind;     // drive FsType
    std::uint32_t sectors; // total
    std::uint32_t reserved;
    std::uint32_t fatSectors;
    std::uint32_t rootEntries;
    const char* label; // at 0x36 or 0x52
};

constexpr Layout kLayouts[3] = {
    {1, 1024, 1, 3, 64, "FAT12   "},  // about 1,000 clusters: 12-bit entries
    {1, 4300, 1, 17, 64, "FAT16   "}, // over 4,087 clusters: 16-bit entries
    {2, 8256, 32, 64, 0, "FAT32   "}, // 32-bit entries by its type; small, so that inputs run fast
};

void Put(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::vector<std::uint8_t> BootSector(const Layout& l) {
    std::vector<std::uint8_t> b(512, 0);
    b[0] = 0xEB;
    b[1] = 0x3C;
    b[2] = 0x90;
    Put(b, 0x0B, 512, 2);
    b[0x0D] = 1;
    Put(b, 0x0E, l.reserved, 2);
    b[0x10] = 2;
    Put(b, 0x11, l.rootEntries, 2);
    b[0x15] = 0xF8;
    if (l.kind == 2) {
        Put(b, 0x20, l.sectors, 4);
        Put(b, 0x24, l.fatSectors, 4);
        Put(b, 0x2C, 2, 4);
        b[0x42] = 0x29;
        for (int i = 0; i < 8; ++i)
            b[0x52 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(l.label[i]);
    } else {
        Put(b, 0x13, l.sectors, 2);
        Put(b, 0x16, l.fatSectors, 2);
        b[0x26] = 0x29;
        for (int i = 0; i < 8; ++i)
            b[0x36 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(l.label[i]);
    }
    Put(b, 0x1FE, 0xAA55, 2);
    return b;
}

void Entries(const std::uint8_t* data, std::size_t size) {
    std::string name;
    FatLongName longName;
    for (std::size_t at = 0; at + kFatEntryBytes <= size; at += kFatEntryBytes) {
        FatDirEntry e;
        std::copy(data + at, data + at + kFatEntryBytes, e.bytes.begin());
        if (e.IsLongNamePiece()) {
            longName.AddPiece(e);
            longName.Build(name);
        } else {
            const std::size_t chars = BuildShortName(e, name);
            ReplaceDeletedMark(name, chars, 2);
            longName.Reset();
        }
        StripTrailingQuestionMarks(name);
        (void)AcceptableName(name);
        (void)AcceptableAttributes(e.Attributes());
        (void)DosDateTime(e.CreatedDate(), e.CreatedTime());
    }
}

void Volume(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return;
    const std::uint8_t flags = data[0];
    const Layout& l = kLayouts[flags % 3];
    const std::size_t split = data[1] | static_cast<std::size_t>(data[2]) << 8;
    data += 3;
    size -= 3;
    const std::size_t tables = std::min({split, size, static_cast<std::size_t>(2 * l.fatSectors * 512)});

    // One image in memory for the whole run; each input rewrites what it uses and clears
    // what the one before wrote.
    static std::vector<std::uint8_t> image(static_cast<std::size_t>(kLayouts[2].sectors) * 512, 0);
    static std::vector<std::pair<std::size_t, std::size_t>> written;
    for (const auto& [at, n] : written)
        std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(at), n, std::uint8_t{0});
    written.clear();
    auto put = [&](std::size_t at, const std::uint8_t* bytes, std::size_t n) {
        n = at < image.size() ? std::min(n, image.size() - at) : 0;
        if (n == 0) return;
        std::copy_n(bytes, n, image.begin() + static_cast<std::ptrdiff_t>(at));
        written.emplace_back(at, n);
    };
    const std::vector<std::uint8_t> boot = BootSector(l);
    put(0, boot.data(), boot.size());
    put(std::size_t{l.reserved} * 512, data, tables);
    if (!(flags & 0x40)) // the same bytes over the second copy, unless the copies should differ
        put((std::size_t{l.reserved} + l.fatSectors) * 512, data,
            std::min<std::size_t>(tables, l.fatSectors * 512));
    const std::size_t folders = (std::size_t{l.reserved} + 2 * std::size_t{l.fatSectors}) * 512;
    put(folders, data + tables, size - tables);

    static Session s; // one session: its catalogue keeps its slots from run to run
    s.catalogue.ClearCatalogue();
    s.drives.clear();
    DriveInfo d;
    d.Letter = 'c';
    d.FsType = l.kind;
    d.ExtentLength = static_cast<std::int64_t>(l.sectors) * 512;
    d.TotalBytes = d.ExtentLength - static_cast<std::int64_t>(folders);
    d.FreeBytes = d.TotalBytes / 2;
    d.BytesPerCluster = 512;
    s.drives.push_back(d);
    s.settings.detectZeroSizedFiles = flags & 0x10;
    s.settings.checkFileHeaders = flags & 0x20;
    auto source = std::make_shared<MemorySource>(
        std::span<const std::uint8_t>(image.data(), static_cast<std::size_t>(d.ExtentLength)));
    ScanContext ctx(s.Reporter(), s.stopRequest, s.texts, s.settings, s.catalogue, s.drives[0], 0, source);
    ctx.fatSecondCopyOnly = &s.fatSecondCopyOnly;
    if (FatDefaultScan(ctx) == 1) {
        const std::size_t n = std::min<std::size_t>(s.catalogue.Count(), 8);
        for (std::size_t i = 0; i < n; ++i) {
            FileInfo rec = s.catalogue.At(i);
            rec.Size = std::min<std::int64_t>(rec.Size, 1 << 20); // reading is what matters, not length
            test::CountingSink sink;
            (void)ReadFatFileData(ctx, rec, sink, false);
        }
    }
    std::vector<FileInfo> erase;
    ListFatDeletedEntries(ctx, erase);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Entries(data, size);
    TRecycler recycler;
    recycler.Load({data, size});
    Volume(data, size);
    return 0;
}
