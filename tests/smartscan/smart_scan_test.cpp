// The SmartScan analyser and its disk stream over drives in memory: what a carved record
// holds, where the drive lies on its device, the type mask, unreadable sectors, the
// allocation a file system lends, and the reader that copies carved files back.

#include "engine/MemorySink.h"
#include "smartscan/CurrentDiskStream.h"
#include "smartscan/SmartScan.h"
#include "smartscan/TypeMask.h"

#include "app/Session.h"
#include "base/ReadResult.h"
#include "support/CorpusImage.h"
#include "support/FailingSource.h"
#include "support/RecordingView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

namespace dorvane {
namespace {

// A linear search by name. A missing file yields a shared empty record, which is why callers check
// that its bytes are not empty.
const test::CorpusFile& CorpusFileNamed(const std::string& name) {
    for (const auto& f : test::Corpus())
        if (f.name == name) return f;
    static const test::CorpusFile none;
    return none;
}

// A drive of its own over bytes, lying at partitionStart on its device.
struct MemoryDrive {
    // Reads go through a FailingSource that fails inside the given byte ranges. Clusters are 512
    // bytes, and attaching the recording view lets tests inspect log lines and progress.
    MemoryDrive(std::vector<std::uint8_t> bytes, std::int64_t partitionStart,
                std::vector<test::ByteRange> bad = {})
        : source(std::make_shared<test::FailingSource>(std::make_shared<MemorySource>(std::move(bytes)),
                                                       std::move(bad))) {
        drive.DeviceOffset = partitionStart;
        drive.BytesPerCluster = 512;
        session.SetView(&view);
    }
    ScanContext Ctx() {
        return ScanContext(session.Reporter(), session.stopRequest, session.texts, session.settings,
                           session.catalogue, drive, 0, source);
    }

    Session session;
    test::RecordingView view;
    DriveInfo drive;
    std::shared_ptr<test::FailingSource> source;
};

// A zero-filled image with the file copied in at `at`. `at` plus the file's length must not exceed
// size, since the copy is unchecked.
std::vector<std::uint8_t> ImageWith(const test::CorpusFile& file, std::size_t at, std::size_t size) {
    std::vector<std::uint8_t> image(size);
    std::copy(file.bytes.begin(), file.bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    return image;
}

// The 41 records committed first make the carved file the 42nd, which gives the name 00000042.PNG.
// It runs once with the drive at device offset 0 and once at 1 MiB, so the expected Location moves
// with it.
TEST(SmartScan, CarvedRecordsAreNumberedAcrossTheCatalogueAtTheirDeviceOffsets) {
    const test::CorpusFile& png = CorpusFileNamed("hopper.png");
    ASSERT_FALSE(png.bytes.empty()) << "corpus missing";
    for (const std::int64_t partitionStart : {std::int64_t{0}, std::int64_t{1} << 20}) {
        MemoryDrive d(ImageWith(png, 8192, 256 * 1024), partitionStart);
        d.session.settings.smartTypeMask = static_cast<std::int32_t>(kMaskAllTypes);
        ScanContext ctx = d.Ctx();
        for (int i = 0; i < 41; ++i) {
            ctx.AddFoundFile();
            d.session.catalogue.CommitFoundFile();
        }
        // A finished scan returns 1 here.
        ASSERT_EQ(SmartScan(ctx, {}), 1);
        ASSERT_EQ(d.session.catalogue.Count(), 42u);
        const FileInfo& f = d.session.catalogue.At(41);
        EXPECT_EQ(f.Name, "00000042.PNG");
        EXPECT_EQ(f.Source, kSourceCarved);
        EXPECT_EQ(f.RecordId, 3);
        EXPECT_EQ(f.Location, partitionStart + 8192);
        EXPECT_EQ(f.Size, static_cast<std::int64_t>(png.bytes.size()));
        EXPECT_EQ(f.Condition, 100);
        EXPECT_EQ(f.Created, 0); // carving knows no time of the file
        EXPECT_EQ(f.Modified, 0);
        EXPECT_TRUE(f.FolderText().empty());
        EXPECT_EQ(d.view.progress.back(), 100);

        MemorySink sink;
        // Reading back through the record's Location and Size must reproduce the corpus bytes
        // exactly.
        EXPECT_EQ(CopyCarvedData(ctx, f, sink, {}), kReadOk);
        EXPECT_EQ(sink.Data(), png.bytes);
    }
}

TEST(SmartScan, TheMaskChoosesTheTypesAndNamesThemInTheLog) {
    const test::CorpusFile& png = CorpusFileNamed("hopper.png");
    struct Case {
        std::uint32_t mask;
        const char* text;
        std::size_t files;
    };
    // The first log line names the mask's text. 0x3C leaves out type 1 yet still finds the PNG,
    // while the archive mask and the empty mask find nothing.
    for (const Case c :
         {Case{kMaskImages, "All Supported Image Types", 1}, Case{0x3C, "Mixed file types", 1},
          Case{kMaskArchives, "All Supported Archive Types", 0}, Case{0, "Mixed file types", 0}}) {
        MemoryDrive d(ImageWith(png, 4096, 128 * 1024), 0);
        d.session.settings.smartTypeMask = static_cast<std::int32_t>(c.mask);
        ScanContext ctx = d.Ctx();
        ASSERT_EQ(SmartScan(ctx, {}), 1);
        EXPECT_EQ(d.view.lines.at(0).text, std::string("Using SmartScan: ") + c.text);
        EXPECT_EQ(d.session.catalogue.Count(), c.files) << c.text;
    }
}

TEST(SmartScan, AnUnreadableSectorCostsItselfNotTheRestOfTheDrive) {
    const test::CorpusFile& png = CorpusFileNamed("hopper.png");
    // The bad sector lies before the picture, in the same 8 MiB block.
    MemoryDrive d(ImageWith(png, 64 * 1024, 1 << 20), 0, {{4096, 512}});
    d.session.settings.smartTypeMask = static_cast<std::int32_t>(kMaskAllTypes);
    ScanContext ctx = d.Ctx();
    // The scan goes on past the failed read and still finds the picture at 64 KiB. The failure
    // shows only as a warning line in the log.
    ASSERT_EQ(SmartScan(ctx, {}), 1);
    ASSERT_EQ(d.session.catalogue.Count(), 1u);
    EXPECT_EQ(d.session.catalogue.At(0).Location, 64 * 1024);
    const auto warned = std::find_if(d.view.lines.begin(), d.view.lines.end(),
                                     [](const auto& l) { return l.kind == LogKind::Warning; });
    EXPECT_NE(warned, d.view.lines.end());
}

TEST(SmartScan, LiveClustersAreSkippedWhereTheFileSystemTellsThem) {
    const test::CorpusFile& png = CorpusFileNamed("hopper.png");
    MemoryDrive d(ImageWith(png, 64 * 1024, 1 << 20), 0);
    d.session.settings.smartTypeMask = static_cast<std::int32_t>(kMaskAllTypes);
    SmartScanHooks hooks;
    // Clusters of 4 KiB from 8 KiB on; the picture's first cluster is in use.
    hooks.allocation = [](ScanContext&) {
        AllocationMap map;
        map.Reset(64, 8192, 4096);
        for (std::int64_t n = 0; n < 16; ++n)
            map.Mark(n);
        return map;
    };
    ScanContext ctx = d.Ctx();
    ASSERT_EQ(SmartScan(ctx, hooks), 1);
    EXPECT_EQ(d.session.catalogue.Count(), 0u);

    // The same context scans again. The count of 1 shows the first pass added nothing and this
    // pass carved inside the allocated cluster.
    d.session.settings.smartScanExistingFiles = true; // "Detect existing files"
    ASSERT_EQ(SmartScan(ctx, hooks), 1);
    EXPECT_EQ(d.session.catalogue.Count(), 1u);
}

TEST(CopyCarvedData, CopiesWhatTheRecordSaysAndTellsWhatWentWrong) {
    // Each byte is i * 7 + 3, so a wrong offset in a copy shows up as a wrong value.
    std::vector<std::uint8_t> bytes(64 * 1024);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const std::int64_t start = 1 << 20; // the drive's offset on its device
    struct Case {
        const char* what;
        std::int64_t location, size;
        std::vector<test::ByteRange> bad;
        int result;
        std::int64_t written;
    };
    // Locations are device offsets, 1 MiB ahead of drive offsets. A run past the drive's 64 KiB
    // end keeps the 4096 bytes that exist. A start before the drive writes nothing. A bad sector
    // still writes the full size but reports a volume error.
    const Case cases[] = {
        {"whole, cut to its size", start + 512, 10000, {}, kReadOk, 10000},
        {"empty", start + 512, 0, {}, kReadOk, 0},
        {"runs past the drive's end", start + 60 * 1024, 8192, {}, kReadVolumeError, 4096},
        {"before the drive", start - 512, 100, {}, kReadVolumeError, 0},
        {"an unreadable sector inside", start + 512, 10000, {{2048, 512}}, kReadVolumeError, 10000},
    };
    for (const Case& c : cases) {
        MemoryDrive d(bytes, start, c.bad);
        ScanContext ctx = d.Ctx();
        FileInfo f;
        f.Source = kSourceCarved;
        f.RecordId = 19;
        f.Location = c.location;
        f.Size = c.size;
        MemorySink sink;
        EXPECT_EQ(CopyCarvedData(ctx, f, sink, {}), c.result) << c.what;
        ASSERT_EQ(sink.Written(), c.written) << c.what;
        // The drive offset of the copy's first byte, clamped to 0 for the case before the drive,
        // where nothing is written.
        const auto from = static_cast<std::size_t>(std::max<std::int64_t>(c.location - start, 0));
        for (std::size_t i = 0; i < sink.Data().size(); ++i) {
            const std::size_t at = from + i;
            // The failing range is in drive offsets, so bytes 2048 to 2559 of the drive, not of
            // the file, come back as zeros.
            const bool lost = !c.bad.empty() && at >= 2048 && at < 2560;
            ASSERT_EQ(sink.Data()[i], lost ? 0 : bytes[at]) << c.what << " at " << at;
        }
    }
}

TEST(CopyCarvedData, AStopEndsTheCopy) {
    MemoryDrive d(std::vector<std::uint8_t>(4 << 20), 0);
    // The stop is requested before the copy starts, and a 3 MiB copy must then report
    // kReadStopped.
    d.session.stopRequest = true;
    ScanContext ctx = d.Ctx();
    FileInfo f;
    f.Source = kSourceCarved;
    f.Size = 3 << 20;
    MemorySink sink;
    EXPECT_EQ(CopyCarvedData(ctx, f, sink, {}), kReadStopped);
}

TEST(CurrentDiskStream, AllocationIsAskedAtDriveOffsetsAndSkippedToTheNextFreeCluster) {
    AllocationMap map;
    // Sixteen clusters of 2048 bytes from drive byte 1024, with clusters 1, 2 and 5 to 15 marked
    // in use.
    map.Reset(16, 1024, 2048); // clusters from the drive's byte 1024
    map.Mark(1);
    map.Mark(2);
    for (std::int64_t n = 5; n < 16; ++n)
        map.Mark(n);
    const std::uint64_t start = 1 << 20;
    TCurrentDiskStream disk(std::make_shared<MemorySource>(std::vector<std::uint8_t>(64 * 1024)), start, map);
    struct Case {
        std::uint64_t offset; // on the device
        bool allocated;
        std::uint64_t skipTo;
    };
    // Offsets before the drive or before the first cluster count as free. An offset anywhere
    // inside a used cluster skips to the start of the next free cluster, or to the map's end when
    // none follows.
    const Case cases[] = {
        {0, false, 0},                                        // before the drive
        {start + 512, false, start + 512},                    // before the first cluster
        {start + 1024 + 2048, true, start + 1024 + 3 * 2048}, // cluster 1 and 2 in use
        {start + 1024 + 2048 + 1536, true, start + 1024 + 3 * 2048},
        {start + 1024 + 3 * 2048, false, start + 1024 + 3 * 2048},
        {start + 1024 + 5 * 2048, true, start + 1024 + 16 * 2048}, // in use to the map's end
        {start + 1024 + 16 * 2048, false, start + 1024 + 16 * 2048},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(disk.IsAllocated(c.offset), c.allocated) << c.offset;
        EXPECT_EQ(disk.SkipAllocated(c.offset, start + 64 * 1024, 2048), c.skipTo) << c.offset;
    }
    // The skip never passes the given limit: start + 20000 lies before the map's end at start +
    // 33792.
    EXPECT_EQ(disk.SkipAllocated(start + 1024 + 5 * 2048, start + 20000, 2048), start + 20000);
}

// Two bad sectors at 4096 read as zeros and are counted, while the rest of the 16 KiB drive still
// comes back. The read stops at the drive's end although the buffer is 4 KiB longer.
TEST(CurrentDiskStream, ReadsAFailingStretchSectorBySector) {
    std::vector<std::uint8_t> bytes(16 * 1024, 0xAB);
    auto source = std::make_shared<test::FailingSource>(std::make_shared<MemorySource>(bytes),
                                                        std::vector<test::ByteRange>{{4096, 1024}});
    TCurrentDiskStream disk(source, 0);
    std::vector<std::uint8_t> out(16 * 1024 + 4096, 0x11);
    ASSERT_EQ(disk.ReadAt(0, out), 16u * 1024); // to the drive's end, not to the bad sectors
    EXPECT_EQ(disk.Damage().UnreadableSectors, 2u);
    for (std::size_t i = 0; i < 16 * 1024; ++i)
        ASSERT_EQ(out[i], i >= 4096 && i < 5120 ? 0 : 0xAB) << i;
}

} // namespace
} // namespace dorvane
