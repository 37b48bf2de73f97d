// Every real corpus file, placed in a raw image among noise, zeros, decoys and other
// files, is carved by its own detector at its own offset, byte for byte. Where the
// detectors' rules cannot give the original back, the table below says what they give
// and why.

#include "smartscan/CarveLoop.h"
#include "smartscan/MemoryStream.h"
#include "smartscan/StandardDetectors.h"
#include "smartscan/TypeMask.h"
#include "support/CorpusImage.h"
#include "support/Sha256.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace dorvane {
namespace {

using test::CorpusFile;
using test::Slack;

struct Recorder final : CarveSink {
    std::vector<CarvedFile> files;
    void Carved(const CarvedFile& f) override { files.push_back(f); }
};

// What the rules give where it is not the original file.
struct Departure {
    const char* name;
    std::int32_t typeId; // 0: not carved
    std::uint64_t size;
    const char* why;
};

constexpr Departure kDepartures[] = {
    // OOXML packages whose first entry is not [Content_Types].xml: whole, but as ZIP.
    {"Bug64561.docx", 15, 17630, "first entry is not [Content_Types].xml"},
    {"Bug66988.docx", 15, 4875, "first entry is not [Content_Types].xml"},
    {"60384.xlsx", 15, 6611, "first entry is not [Content_Types].xml"},
    {"SheetTabColors.xlsx", 15, 7008, "first entry is not [Content_Types].xml"},
    {"stress020.xlsx", 15, 17289, "first entry is not [Content_Types].xml"},
    {"SampleShow.pptx", 15, 39083, "first entry is not [Content_Types].xml"},
    {"bug60993.pptx", 15, 21942, "first entry is not [Content_Types].xml"},
    {"table_test.pptx", 15, 28935, "first entry is not [Content_Types].xml"},
};

struct Outcome {
    std::int32_t typeId;
    std::uint64_t size;
};

Outcome Expected(const CorpusFile& f, Slack) {
    for (const Departure& d : kDepartures)
        if (f.name == d.name) return {d.typeId, d.size};
    return {f.typeId, f.bytes.size()};
}

std::string Sha(const std::vector<std::uint8_t>& image, std::uint64_t at, std::uint64_t size) {
    return test::Sha256Hex(
        {reinterpret_cast<const char*>(image.data() + at), static_cast<std::size_t>(size)});
}

const SmartRegistry& AllTypes() {
    static const SmartRegistry registry = [] {
        SmartRegistry r;
        RegisterStandardDetectors(r);
        r.EnableDetectors(kMaskAllTypes);
        return r;
    }();
    return registry;
}

std::vector<CarvedFile> Carve(const std::vector<std::uint8_t>& image, bool copyOnly) {
    static CarveContext cx; // buffers kept from image to image, as in one scan
    static ContentChecker checker;
    static CarveLoop loop = [] {
        CarveLoop l(AllTypes(), cx);
        l.SetContentChecker(&checker);
        return l;
    }();
    MemoryStream stream(image);
    stream.SetCopyOnly(copyOnly);
    Recorder rec;
    loop.Run(stream, {0, image.size(), 512}, rec);
    return rec.files;
}

TEST(SmartCorpus, DataMatchesItsManifest) {
    ASSERT_EQ(test::Corpus().size(), 70u) << "run tests/smartscan/data/import-corpus.sh";
    for (const CorpusFile& f : test::Corpus()) {
        EXPECT_NE(f.typeId, 0) << f.type;
        EXPECT_EQ(Sha(f.bytes, 0, f.bytes.size()), f.sha256) << f.name;
    }
}

// All 70 files in one image, in two orders, read in place and through copies.
class SmartCorpusImage : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(SmartCorpusImage, EveryFileIsCarvedWhereItLies) {
    const auto [reversed, copyOnly] = GetParam();
    std::vector<const CorpusFile*> files;
    for (const CorpusFile& f : test::Corpus())
        files.push_back(&f);
    ASSERT_FALSE(files.empty());
    if (reversed) std::reverse(files.begin(), files.end());
    const test::CorpusImage image = test::BuildCorpusImage(files, reversed ? 8 : 7, Slack::Zeros);
    const std::vector<CarvedFile> carved = Carve(image.bytes, copyOnly);

    std::map<std::uint64_t, CarvedFile> byOffset;
    for (const CarvedFile& c : carved)
        EXPECT_TRUE(byOffset.emplace(c.location, c).second) << "two files at " << c.location;
    std::size_t exact = 0;
    for (const test::Placement& p : image.files) {
        const CorpusFile& f = *p.file;
        const Outcome want = Expected(f, Slack::Zeros);
        const auto it = byOffset.find(p.offset);
        if (want.typeId == 0) {
            EXPECT_EQ(it, byOffset.end()) << f.name << " carved";
            continue;
        }
        ASSERT_NE(it, byOffset.end()) << f.name << " not carved";
        const CarvedFile& c = it->second;
        EXPECT_EQ(c.typeId, want.typeId) << f.name;
        EXPECT_EQ(c.size, want.size) << f.name;
        // What is carved always begins with the whole original.
        ASSERT_GE(c.size, std::min<std::uint64_t>(want.size, f.bytes.size())) << f.name;
        if (c.size >= f.bytes.size()) {
            EXPECT_EQ(Sha(image.bytes, c.location, f.bytes.size()), f.sha256) << f.name;
        }
        // Every file carved whole is found whole by its content check, where it has one.
        const bool checked = KindOfCarvedType(c.typeId) != ContentKind::None;
        EXPECT_EQ(c.check.state, checked ? ContentState::Verified : ContentState::Unchecked) << f.name;
        if (c.size == f.bytes.size() && Sha(image.bytes, c.location, c.size) == f.sha256 &&
            c.typeId == f.typeId)
            ++exact;
        byOffset.erase(it);
    }
    for (const auto& [at, c] : byOffset)
        ADD_FAILURE() << "unexpected type " << c.typeId << " file at " << at << ", " << c.size << " bytes";
    EXPECT_EQ(exact, 62u); // 70 files less the 8 departures above
}

INSTANTIATE_TEST_SUITE_P(OrdersAndReads, SmartCorpusImage,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()));

// Each file alone with random bytes after its end: no end depends on zeros there.
TEST(SmartCorpus, RandomBytesAfterTheEnd) {
    for (const CorpusFile& f : test::Corpus()) {
        const test::CorpusImage image = test::BuildCorpusImage({&f}, 11, Slack::Garbage);
        const std::vector<CarvedFile> carved = Carve(image.bytes, false);
        const Outcome want = Expected(f, Slack::Garbage);
        const std::uint64_t at = image.files[0].offset;
        const auto it =
            std::find_if(carved.begin(), carved.end(), [&](const CarvedFile& c) { return c.location == at; });
        if (want.typeId == 0) {
            EXPECT_EQ(it, carved.end()) << f.name;
            continue;
        }
        ASSERT_NE(it, carved.end()) << f.name;
        EXPECT_EQ(it->typeId, want.typeId) << f.name;
        EXPECT_EQ(it->size, want.size) << f.name;
    }
}

// Live files (allocated space) are passed over unless existing files are asked for.
TEST(SmartCorpus, LiveFilesAreNotCarvedAgain) {
    std::vector<const CorpusFile*> files;
    for (const CorpusFile& f : test::Corpus())
        if (Expected(f, Slack::Zeros).typeId == f.typeId) files.push_back(&f);
    const test::CorpusImage image = test::BuildCorpusImage(files, 5, Slack::Zeros);
    MemoryStream stream(image.bytes);
    std::vector<std::uint64_t> live;
    for (std::size_t i = 0; i < image.files.size(); i += 2) {
        const auto& p = image.files[i];
        stream.MarkAllocated(p.offset, (p.file->bytes.size() + 511) / 512 * 512);
        live.push_back(p.offset);
    }
    for (const bool detectExisting : {false, true}) {
        CarveContext cx(nullptr, detectExisting);
        Recorder rec;
        CarveLoop(AllTypes(), cx).Run(stream, {0, image.bytes.size(), 512}, rec);
        std::size_t liveCarved = 0;
        for (const CarvedFile& c : rec.files)
            liveCarved += std::count(live.begin(), live.end(), c.location);
        EXPECT_EQ(rec.files.size(), files.size() - (detectExisting ? 0 : live.size()));
        EXPECT_EQ(liveCarved, detectExisting ? live.size() : 0u);
        for (const CarvedFile& c : rec.files)
            if (!detectExisting && std::count(live.begin(), live.end(), c.location))
                ADD_FAILURE() << "live type " << c.typeId;
    }
}

} // namespace
} // namespace dorvane
