// The NTFS volume: boot sector, record size, the record fetch (cache and direct), MFT
// extents reached through its attribute list, bitmaps.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>

#include "app/Session.h"
#include "ntfs/MftRecord.h"
#include "ntfs/NtfsBoot.h"
#include "ntfs/NtfsVolume.h"
#include "ntfs/NtfsVolumeQueries.h"
#include "ntfs/SyntheticNtfs.h"
#include "support/TempDir.h"
#include "support/TestContext.h"

namespace dorvane::test {
namespace {

std::unique_ptr<NtfsVolume> OpenImage(const std::vector<std::uint8_t>& img, ScanContext* ctx = nullptr,
                                      NtfsOpenResult* result = nullptr) {
    // The true argument makes Open check the boot sector, as the refusal test shows by passing
    // false. The open result is reported even on failure, but only an Ok open returns a volume.
    auto v = std::make_unique<NtfsVolume>(ctx);
    const NtfsOpenResult r = v->Open(std::make_unique<MemoryBytes>(img), true);
    if (result) *result = r;
    return r == NtfsOpenResult::Ok ? std::move(v) : nullptr;
}

// A record whose only content is its name, to tell records apart.
SynRecord Named(const std::u16string& name, std::uint16_t flags = 0x01) {
    // A 1,024-byte record with the given flags, whose only file name has parent record 5.
    SynRecord r(1024, flags);
    r.Times(0, 0).FileName(5, name);
    return r;
}

std::string NameOf(const std::vector<std::uint8_t>& record) {
    FileNameChoice c;
    if (!ChooseFileName(ByteReader(record.data(), record.size()), c)) return {};
    std::string s;
    // Keeps only the low byte of each UTF-16 unit, which is enough for the ASCII names these tests
    // give. An empty string means no name was chosen.
    for (std::size_t i = 0; i + 1 < c.Name.size(); i += 2)
        s.push_back(static_cast<char>(c.Name.u8(i)));
    return s;
}

std::array<std::uint8_t, 512> MkntfsBootSector() {
    // Only the fields NTFS needs are set. Per the test below, that gives 512-byte sectors, 8
    // sectors per cluster, the MFT at cluster 4 and the byte 0xF6 at 0x40, which stands for
    // 1,024-byte records. Every FAT-only field stays zero.
    std::array<std::uint8_t, 512> b{};
    std::memcpy(b.data() + 3, "NTFS    ", 8);
    b[0x0B] = 0x00, b[0x0C] = 0x02; // 512 bytes per sector
    b[0x0D] = 8;
    b[0x15] = 0xF8;
    b[0x28] = 0xFF, b[0x29] = 0x7F; // total sectors
    b[0x30] = 4;
    b[0x40] = 0xF6;
    b[0x1FE] = 0x55, b[0x1FF] = 0xAA;
    return b;
}

TEST(NtfsBoot, AcceptsNtfsBootSectorsAndRefusesOthers) {
    struct Case {
        const char* what;
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"as mkntfs writes it for an image (0 sectors per track, 0 heads)", 0, {}, true},
        {"with a geometry", 0x18, {63, 0, 255, 0}, true},
        {"OEM name not NTFS", 3, {'M', 'S', 'D', 'O'}, false},
        {"0 sectors per cluster", 0x0D, {0}, false},
        {"reserved sectors", 0x0E, {1, 0}, false},
        {"number of FATs", 0x10, {2}, false},
        {"root entries", 0x11, {0, 2}, false},
        {"16-bit total sectors", 0x13, {1, 0}, false},
        {"sectors per FAT", 0x16, {9, 0}, false},
        {"32-bit total sectors", 0x20, {1, 0, 0, 0}, false},
        {"no 0xAA55", 0x1FE, {0, 0}, false},
    };
    // Each case overwrites bytes at its offset in a fresh sector. Nonzero values in the FAT-only
    // fields, a non-NTFS OEM name, 0 sectors per cluster or a missing 0xAA55 must be refused,
    // while geometry at 0x18 is allowed.
    for (const Case& c : cases) {
        auto b = MkntfsBootSector();
        std::copy(c.bytes.begin(), c.bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(c.offset));
        EXPECT_EQ(IsNtfsBootSector(b), c.accepted) << c.what;
    }
    // A span one byte short of a sector must be refused even though its bytes are otherwise good.
    EXPECT_FALSE(IsNtfsBootSector(std::span<const std::uint8_t>(MkntfsBootSector().data(), 511)));
}

TEST(NtfsBoot, RecordSizeFromTheClustersPerRecordByte) {
    // A negative value -n means 2^n bytes, so -10 gives 1,024. A positive value counts clusters: 2
    // × 512 × 8 = 8,192. Zero, a shift of 128, and 127 clusters of 512 KiB all give 0.
    EXPECT_EQ(RecordSizeFromBoot(-10, 512, 8), 1024u);  // 0xF6
    EXPECT_EQ(RecordSizeFromBoot(-12, 4096, 1), 4096u); // 0xF4
    EXPECT_EQ(RecordSizeFromBoot(2, 512, 8), 8192u);    // two 4 KiB clusters
    EXPECT_EQ(RecordSizeFromBoot(1, 4096, 1), 4096u);
    EXPECT_EQ(RecordSizeFromBoot(0, 512, 8), 0u);      // no size
    EXPECT_EQ(RecordSizeFromBoot(-128, 512, 8), 0u);   // absurd shift
    EXPECT_EQ(RecordSizeFromBoot(127, 4096, 128), 0u); // beyond 64 KiB
    const auto f = ReadNtfsBootFields(MkntfsBootSector());
    EXPECT_EQ(f.ClusterBytes(), 4096u);
    EXPECT_EQ(f.RecordSize, 1024u);
    EXPECT_EQ(f.MftCluster, 4);
}

// The synthetic volume has 64 records of 1,024 bytes. Each fetch is done through the cache and
// then directly, and both paths must give the same records.
TEST(NtfsVolume, FetchesRecordsThroughTheCacheAndDirectlyAlike) {
    SyntheticNtfs syn;
    syn.Set(20, Named(u"twenty"));
    syn.Set(63, Named(u"last"));
    const auto img = syn.Build();
    auto v = OpenImage(img);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->RecordCount(), 64u);
    EXPECT_EQ(v->RecordSize(), 1024u);
    std::vector<std::uint8_t> rec;
    for (bool direct : {false, true}) {
        v->DirectReads = direct;
        ASSERT_TRUE(v->ReadFileRecord(20, rec, true));
        EXPECT_EQ(NameOf(rec), "twenty");
        ASSERT_TRUE(v->ReadFileRecord(63, rec, true));
        EXPECT_EQ(NameOf(rec), "last");
        EXPECT_FALSE(v->ReadFileRecord(30, rec, true)); // never written: no "FILE"
    }
    // Negative numbers, the record count itself and a far larger number must all fail, by both
    // fetch paths.
    for (std::int64_t n : {std::int64_t{-1}, std::int64_t{64}, std::int64_t{1} << 40}) {
        EXPECT_FALSE(v->ReadFileRecord(n, rec, true)) << n;
        EXPECT_FALSE(v->ReadFileRecordDirect(n, rec)) << n;
    }
}

TEST(NtfsVolume, ReadsRecordsPastTheFirstMftExtentThroughItsAttributeList) {
    // Records 32 to 63 can only be located through the MFT's attribute list in its extension
    // record, so the volume must follow that list.
    SyntheticNtfs syn(4096, 512, 64);
    syn.SplitMft(8, 15);  // records 32..63 lie in the second extent
    syn.MoveMftTail(300); // ... somewhere else on the volume
    syn.Set(40, Named(u"beyond"));
    syn.Set(20, Named(u"within"));
    const auto img = syn.Build();
    auto v = OpenImage(img);
    ASSERT_TRUE(v);
    std::vector<std::uint8_t> rec;
    for (bool direct : {false, true}) {
        v->DirectReads = direct;
        ASSERT_TRUE(v->ReadFileRecord(40, rec, true));
        EXPECT_EQ(NameOf(rec), "beyond");
        ASSERT_TRUE(v->ReadFileRecord(20, rec, true));
        EXPECT_EQ(NameOf(rec), "within");
    }
    // Without the extension record the second extent is unknown.
    auto broken = img;
    // Record 15 of the first extent has its signature replaced by "BAAD". Once it is unreadable,
    // record 40 in the second extent cannot be found, while record 20 in the first still reads.
    std::memcpy(broken.data() + SyntheticNtfs::kMftCluster * 4096 + 15 * 1024, "BAAD", 4);
    auto w = OpenImage(broken);
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->ReadFileRecord(40, rec, true));
    EXPECT_TRUE(w->ReadFileRecord(20, rec, true));
}

TEST(NtfsVolume, RecordsLargerThanAClusterAreFetchedWhole) {
    // Each 1,024-byte record spans two 512-byte clusters, and the fetch must return one whole
    // record of that size.
    SyntheticNtfs syn(512, 2048, 64); // 512-byte clusters, 1,024-byte records
    syn.Set(33, Named(u"two clusters"));
    const auto img = syn.Build();
    auto v = OpenImage(img);
    ASSERT_TRUE(v);
    std::vector<std::uint8_t> rec;
    ASSERT_TRUE(v->ReadFileRecord(33, rec, true));
    EXPECT_EQ(rec.size(), 1024u);
    EXPECT_EQ(NameOf(rec), "two clusters");
}

TEST(NtfsVolume, AStopRequestMakesDirectReadsFailQuietly) {
    SyntheticNtfs syn;
    syn.Set(20, Named(u"x"));
    const auto img = syn.Build();
    Session s;
    OwnContext own(s);
    auto v = OpenImage(img, &own.ctx);
    ASSERT_TRUE(v);
    std::vector<std::uint8_t> rec;
    // The stop flag is set on the session the volume's context came from. The direct read must
    // fail while it is set and succeed again once it is cleared, so the stop leaves no lasting
    // state.
    s.stopRequest = true;
    EXPECT_FALSE(v->ReadFileRecordDirect(20, rec));
    s.stopRequest = false;
    EXPECT_TRUE(v->ReadFileRecordDirect(20, rec));
}

TEST(NtfsVolume, RefusesWhatIsNotAnNtfsVolume) {
    SyntheticNtfs syn;
    auto img = syn.Build();
    NtfsOpenResult r{};
    {
        // Only the OEM name is changed. With the boot check on the open fails as NotNtfs, and with
        // it off the same image opens.
        auto bad = img;
        std::memcpy(bad.data() + 3, "MSDOS5.0", 8);
        EXPECT_FALSE(OpenImage(bad, nullptr, &r));
        EXPECT_EQ(r, NtfsOpenResult::NotNtfs);
        // Recovery does not test the boot sector.
        NtfsVolume v(nullptr);
        EXPECT_EQ(v.Open(std::make_unique<MemoryBytes>(bad), false), NtfsOpenResult::Ok);
    }
    {
        auto bad = img;
        // Overwriting the first MFT record's signature must fail the open as MftFailed.
        std::memcpy(bad.data() + SyntheticNtfs::kMftCluster * 4096, "BAAD", 4);
        EXPECT_FALSE(OpenImage(bad, nullptr, &r));
        EXPECT_EQ(r, NtfsOpenResult::MftFailed);
    }
    // Zeroing the bytes-per-sector field or the MFT cluster field must fail the open.
    for (std::size_t at : {std::size_t{0x0B}, std::size_t{0x30}}) { // 0 bytes per sector; MFT at cluster 0
        auto bad = img;
        bad[at] = bad[at + 1] = 0;
        EXPECT_FALSE(OpenImage(bad, nullptr, &r)) << at;
    }
    // 100 zero bytes are too short to read a boot sector from, and the open must report
    // ReaderFailed.
    EXPECT_FALSE(OpenImage(std::vector<std::uint8_t>(100, 0), nullptr, &r));
    EXPECT_EQ(r, NtfsOpenResult::ReaderFailed);
}

std::vector<std::uint8_t> LoadFixture(const std::string& name) {
    // The fixture is copied into a temporary folder and read whole before the folder goes away
    // when the function returns. A missing fixture yields an empty vector.
    TempDir dir;
    const std::string path = FixtureImage(name + ".img", dir.path());
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Damage to sector 0 or to MFT records 0 to 3 is read past through their second copies:
// the backup boot sector in the last sector, $MFTMirr. A copy is taken only when it is whole
// (signature, sector size, fix-ups), and a torn MFT record 0 still serves when the mirror's
// is no better.
TEST(NtfsVolume, DamagedSystemAreasAreReadFromTheirCopies) {
    for (const char* image : {"ntfs", "ntfs_4k_sector"}) {
        SCOPED_TRACE(image);
        const auto sound = LoadFixture(image);
        if (sound.empty()) GTEST_FAIL() << "fixture " << image << " missing";
        // All offsets come from the sound image's own boot fields. mft and mirror are byte offsets
        // of the MFT and $MFTMirr, and last is the offset of the final sector, where the backup
        // boot sector lies.
        const NtfsBootFields boot = ReadNtfsBootFields(std::span(sound).first(512));
        const std::size_t sector = boot.BytesPerSector;
        const std::size_t size = boot.RecordSize;
        const std::size_t mft = static_cast<std::size_t>(boot.MftCluster) * boot.ClusterBytes();
        const std::size_t mirror = static_cast<std::size_t>(boot.MftMirrorCluster) * boot.ClusterBytes();
        const std::size_t last = sound.size() - sector;
        enum Want { kOk, kBackupBoot, kMirror, kNotNtfs, kMftFailed };
        struct Case {
            const char* what;
            std::vector<std::pair<std::size_t, std::size_t>> zeroed; // offset, length
            std::vector<std::size_t> torn;                           // a stride's last byte changed
            Want want;
        } const cases[] = {
            {"sound", {}, {}, kOk},
            {"sector 0 zeroed", {{0, 512}}, {}, kBackupBoot},
            {"sector 0 and the backup zeroed", {{0, 512}, {last, 512}}, {}, kNotNtfs},
            {"record 0's first sector zeroed", {{mft, 512}}, {}, kMirror},
            {"record 0 zeroed", {{mft, size}}, {}, kMirror},
            {"record 0 torn in its second stride", {}, {mft + 1023}, kMirror},
            {"record 0 torn, the mirror's too", {}, {mft + 1023, mirror + 511}, kOk},
            {"record 0 zeroed, the mirror's torn", {{mft, size}}, {mirror + 511}, kMftFailed},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            auto img = sound;
            for (const auto& [at, n] : c.zeroed)
                std::fill_n(img.begin() + static_cast<std::ptrdiff_t>(at), n, 0);
            for (const std::size_t at : c.torn)
                img[at] ^= 0xFF;
            NtfsOpenResult r{};
            auto v = OpenImage(img, nullptr, &r);
            // For the failing cases only the open result is checked, and no volume is expected.
            if (c.want == kNotNtfs || c.want == kMftFailed) {
                EXPECT_EQ(r, c.want == kNotNtfs ? NtfsOpenResult::NotNtfs : NtfsOpenResult::MftFailed);
                continue;
            }
            ASSERT_TRUE(v);
            // When the backup boot sector was used, the volume must record its offset as the last
            // sector; otherwise the offset is 0.
            EXPECT_EQ(v->BootOffset(), c.want == kBackupBoot ? static_cast<std::int64_t>(last) : 0);
            EXPECT_EQ(v->MftFromMirror(), c.want == kMirror);
            EXPECT_EQ(v->Boot().TotalSectors, boot.TotalSectors);
            auto reference = OpenImage(sound);
            EXPECT_EQ(v->RecordCount(), reference->RecordCount());
            EXPECT_EQ(v->MftRecord(), reference->MftRecord()); // fix-ups put the torn words back
        }
        // Records 1 to 3 come from the mirror when the MFT's copy is gone.
        auto img = sound;
        // Zeroes record 1, the record right after record 0. Reading record 1 must still match the
        // sound image, which shows the copy came from the mirror.
        std::fill_n(img.begin() + static_cast<std::ptrdiff_t>(mft + size), size, 0);
        auto v = OpenImage(img);
        auto reference = OpenImage(sound);
        ASSERT_TRUE(v && reference);
        std::vector<std::uint8_t> got, want;
        ASSERT_TRUE(v->ReadFileRecord(1, got, true));
        ASSERT_TRUE(reference->ReadFileRecord(1, want, true));
        EXPECT_EQ(got, want);
    }
}

TEST(NtfsBoot, TheBackupMustNameTheSectorItLiesIn) {
    const auto sound = LoadFixture("ntfs");
    if (sound.empty()) GTEST_FAIL() << "fixture ntfs missing";
    const auto read = [](const std::vector<std::uint8_t>& img) {
        // Stands in for a device read. It returns the number of bytes copied, returns 0 for an
        // offset outside the image and stops at the image's end.
        return [&img](void* dest, std::size_t count, std::int64_t at) -> std::size_t {
            if (at < 0 || static_cast<std::size_t>(at) >= img.size()) return 0;
            const std::size_t n = std::min(count, img.size() - static_cast<std::size_t>(at));
            std::memcpy(dest, img.data() + at, n);
            return n;
        };
    };
    const auto length = static_cast<std::int64_t>(sound.size());
    ASSERT_TRUE(FindNtfsBackupBoot(read(sound), length));
    EXPECT_EQ(FindNtfsBackupBoot(read(sound), length)->Offset, length - 512);
    // With a length of 0 there is no last sector to look at, so no backup can be found.
    EXPECT_FALSE(FindNtfsBackupBoot(read(sound), 0)); // no length, no last sector
    auto other = sound;
    // Setting the sector-size high byte to 4 gives 0x0400, or 1,024 bytes. That disagrees with the
    // 512-byte sector the backup lies in, so it is refused.
    other[sound.size() - 512 + 0x0C] = 0x04; // says 1024-byte sectors
    EXPECT_FALSE(FindNtfsBackupBoot(read(other), length));
    auto longer = sound;
    // Adding 1 to byte 0x29 raises the total sector count by 256, so the volume it describes would
    // cover its own location, and it is refused.
    longer[sound.size() - 512 + 0x29] += 1; // its volume would take in the sector it lies in
    EXPECT_FALSE(FindNtfsBackupBoot(read(longer), length));
}

TEST(NtfsVolume, LoadsBothBitmaps) {
    SyntheticNtfs syn;
    syn.Set(20, Named(u"in use"));
    syn.SetInUse(20, true);
    syn.Use(100, 3);
    const auto img = syn.Build();
    auto v = OpenImage(img);
    ASSERT_TRUE(v);
    std::vector<std::uint8_t> mft, clusters;
    ASSERT_TRUE(v->LoadMftBitmap(mft));
    // Record 20 is bit 20 % 8 = 4 of byte 20 / 8 = 2, hence mask 0x10. Record 21 was never marked,
    // so bit 5 must be clear.
    EXPECT_EQ(mft[2] & 0x10, 0x10); // record 20
    EXPECT_EQ(mft[2] & 0x20, 0);
    ASSERT_TRUE(v->LoadVolumeBitmap(clusters));
    // Clusters 100 to 102 are bits 4 to 6 of byte 12, hence 0x70. Cluster 103 is bit 7 and must be
    // free.
    EXPECT_EQ(clusters[12] & 0x70, 0x70); // clusters 100..102
    EXPECT_EQ(clusters[12] & 0x80, 0);
}

TEST(NtfsVolume, CountsFreeRecordsAndClustersForOtherParts) {
    SyntheticNtfs syn;
    // Flag 0x00 makes a deleted file record, 0x01 one in use, and 0x02 a directory record that is
    // not in use.
    syn.Set(20, Named(u"deleted", 0x00));
    syn.Set(21, Named(u"live"));
    syn.SetInUse(21, true);
    syn.Set(22, Named(u"deleted folder", 0x02));
    syn.Use(200, 10);
    const auto img = syn.Build();
    TempDir dir;
    SyntheticNtfs::Save(img, dir.path() / "v.img");
    Session s;
    s.driveSources.Devices = false;
    s.driveSources.Images = {(dir.path() / "v.img").string()};
    s.EnumerateDrives();
    s.currentDrive = 0;
    // The session is given only the saved image, so drive 0 is this volume.
    const MftRecordCounts counts = CountDeletedRecords(test::Ctx(s));
    EXPECT_EQ(counts.Records, 64u);
    EXPECT_EQ(counts.Free, 1u); // only record 20: 22 is a directory, the rest are not records
    const NtfsClusterBitmap b = GetNtfsVolumeBitmap(test::Ctx(s));
    ASSERT_TRUE(b.Loaded);
    EXPECT_EQ(b.TotalClusters, 511);
    EXPECT_EQ(b.SectorsPerCluster, 8u);
    int error = 0;
    const auto dev = DeviceSource::Open((dir.path() / "v.img").string(), 0, 0, error);
    ASSERT_TRUE(dev);
    // Counts every cluster up to the synthetic volume's first free one plus the 10 marked at 200.
    // The test takes all of those as used and the rest of the 511 as free.
    const std::int64_t used = syn.FirstFreeCluster() + 10;
    EXPECT_EQ(NtfsFreeClusters(*dev, 0, static_cast<std::int64_t>(img.size())), 511 - used);
}

} // namespace
} // namespace dorvane::test
