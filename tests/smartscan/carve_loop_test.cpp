// The detection loop: where it resumes after a file, block ends, progress, selection.

#include "smartscan/CarveLoop.h"
#include "smartscan/MemoryStream.h"
#include "smartscan/StandardDetectors.h"
#include "smartscan/TypeMask.h"
#include "support/CorpusImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace dorvane {
namespace {

struct Recorder final : CarveSink {
    std::vector<CarvedFile> files;
    std::vector<int> progress;
    std::vector<std::string> names;
    void Carved(const CarvedFile& f) override {
        files.push_back(f);
        names.emplace_back(f.name);
    }
    void Progress(int percent) override { progress.push_back(percent); }
};

// A 7z start header: carved wherever the loop tests it (its size is taken on trust).
void Put7z(std::vector<std::uint8_t>& image, std::size_t at) {
    const std::uint8_t h[] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C, 0, 4};
    std::memcpy(image.data() + at, h, sizeof h);
    image[at + 12] = 100; // next header offset; size 0: 132 bytes
}

const test::CorpusFile& CorpusFileNamed(const std::string& name) {
    for (const auto& f : test::Corpus())
        if (f.name == name) return f;
    static const test::CorpusFile none;
    return none;
}

std::vector<CarvedFile> Scan(const std::vector<std::uint8_t>& image, std::uint32_t mask = kMaskAllTypes,
                             Recorder* out = nullptr, ResidentFileProbe* probe = nullptr) {
    SmartRegistry registry;
    RegisterStandardDetectors(registry);
    registry.EnableDetectors(mask);
    CarveContext cx;
    CarveLoop loop(registry, cx);
    loop.SetResidentFileProbe(probe);
    MemoryStream stream(image);
    Recorder local;
    Recorder& rec = out ? *out : local;
    loop.Run(stream, {0, image.size(), 512}, rec);
    return rec.files;
}

std::vector<std::uint64_t> Locations(const std::vector<CarvedFile>& files) {
    std::vector<std::uint64_t> at;
    for (const auto& f : files)
        at.push_back(f.location);
    return at;
}

TEST(SmartCarveLoop, SkipsTheBodyOfFilesThatAskForIt) {
    const auto& jpeg = CorpusFileNamed("flower.jpg");
    const auto& zip = CorpusFileNamed("test-winzip.zip");
    ASSERT_FALSE(jpeg.bytes.empty());
    std::vector<std::uint8_t> image(0x20000, 0);
    std::copy(jpeg.bytes.begin(), jpeg.bytes.end(), image.begin() + 0x1000);
    Put7z(image, 0x1000 + 20 * 512); // inside the JPEG's scan data: never tested
    Put7z(image, 0x1000 + 64 * 512); // the first sector behind it: tested
    std::copy(zip.bytes.begin(), zip.bytes.end(), image.begin() + 0x10000);
    Put7z(image, 0x10000 + 1024); // behind the ZIP's end-record sector: tested too
    EXPECT_EQ(Locations(Scan(image)),
              (std::vector<std::uint64_t>{0x1000, 0x1000 + 64 * 512, 0x10000, 0x10000 + 1024}));
}

TEST(SmartCarveLoop, FilesAcrossBlockBoundaries) {
    const auto& jpeg = CorpusFileNamed("flower.jpg");
    ASSERT_FALSE(jpeg.bytes.empty());
    const std::size_t block = CarveLoop::kBlockBytes;
    std::vector<std::uint8_t> image(2 * block, 0);
    const std::size_t at = block - 4096; // the JPEG runs into the second block
    std::copy(jpeg.bytes.begin(), jpeg.bytes.end(), image.begin() + at);
    Put7z(image, block + 8192);  // inside it, in the next block
    Put7z(image, at + 64 * 512); // right behind it: the next block starts there
    EXPECT_EQ(Locations(Scan(image)), (std::vector<std::uint64_t>{at, at + 64 * 512}));
}

TEST(SmartCarveLoop, LastReadShorterThanASectorIsNotTested) {
    const std::size_t block = CarveLoop::kBlockBytes;
    std::vector<std::uint8_t> image(block + 300, 0);
    Put7z(image, block - 512);
    Put7z(image, block);
    EXPECT_EQ(Locations(Scan(image)), (std::vector<std::uint64_t>{block - 512}));
    // A short last sector inside a block is tested like any other.
    image.resize(block - 512 + 300);
    EXPECT_EQ(Locations(Scan(image)), (std::vector<std::uint64_t>{block - 512}));
}

TEST(SmartCarveLoop, ProgressAtMostOncePerPercent) {
    Recorder rec;
    Scan(std::vector<std::uint8_t>(23 * CarveLoop::kBlockBytes / 2, 0), kMaskAllTypes, &rec);
    ASSERT_FALSE(rec.progress.empty());
    EXPECT_LE(rec.progress.size(), 101u);
    EXPECT_TRUE(std::is_sorted(rec.progress.begin(), rec.progress.end()));
    EXPECT_EQ(std::adjacent_find(rec.progress.begin(), rec.progress.end()), rec.progress.end());
    EXPECT_EQ(rec.progress.back(), 100);
}

// Stands in for the NTFS record reader: every sector starting "FILE" is a record.
struct FakeRecords final : ResidentFileProbe {
    bool Probe(ByteReader record, std::string& name, std::uint64_t& size) override {
        if (record.chars(0, 4) != "FILE") return false;
        name = "notes.PDF";
        size = 77;
        return true;
    }
};

TEST(SmartCarveLoop, SelectionDecidesDetectorsAndRecordPickUp) {
    std::vector<std::uint8_t> image(0x10000, 0);
    std::memcpy(image.data() + 0x1000, "FILE", 4);
    Put7z(image, 0x1200); // inside the 1024-byte record: not tested
    Put7z(image, 0x2000);
    FakeRecords records;

    Recorder all;
    Scan(image, kMaskAllTypes, &all, &records);
    EXPECT_EQ(Locations(all.files), (std::vector<std::uint64_t>{0x1000, 0x2000}));
    EXPECT_EQ(all.files[0].typeId, -7);
    EXPECT_EQ(all.files[0].size, 77u);
    EXPECT_EQ(all.names[0], "notes.PDF");

    EXPECT_EQ(Locations(Scan(image, kMaskArchives, nullptr, &records)), (std::vector<std::uint64_t>{0x2000}));
    EXPECT_TRUE(Scan(image, 0, nullptr, &records).empty()) << "nothing enabled, nothing carved";
}

struct Stopped final : CarveObserver {
    bool StopRequested() override { return true; }
};

TEST(SmartCarveLoop, StopRequestEndsTheScan) {
    std::vector<std::uint8_t> image(0x10000, 0);
    Put7z(image, 0x2000);
    SmartRegistry registry;
    RegisterStandardDetectors(registry);
    Stopped stop;
    CarveContext cx(&stop);
    MemoryStream stream(image);
    Recorder rec;
    EXPECT_EQ(CarveLoop(registry, cx).Run(stream, {0, image.size(), 512}, rec), 0u);
    EXPECT_TRUE(rec.files.empty());
}

} // namespace
} // namespace dorvane
