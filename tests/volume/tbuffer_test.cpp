// The sector-window volume reader over real FAT images, whole and patched: geometry from
// the boot sector, window hits and misses, the volume's edges, damaged and short devices.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>
#include <vector>

#include "app/Session.h"
#include "base/MessageIds.h"
#include "support/FailingSource.h"
#include "support/TempDir.h"
#include "volume/DriveSource.h"
#include "volume/TBuffer.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct LogEntry {
    std::string text;
    LogKind kind;
    bool box;
};

class RecordingView final : public ScanView {
  public:
    void LogLine(const std::string& text, LogKind kind, bool box) override {
        lines.push_back({text, kind, box});
    }
    void LogStatus(const std::string&) override {}
    void SetProgress(int) override {}
    std::vector<LogEntry> lines;
};

// What the file really holds at offset (fewer bytes at its end).
Bytes FileBytes(const std::string& path, std::int64_t offset, std::size_t count) {
    Bytes out(count);
    const int fd = ::open(path.c_str(), O_RDONLY);
    const ssize_t n = fd < 0 ? 0 : ::pread(fd, out.data(), count, offset);
    if (fd >= 0) ::close(fd);
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

void Patch(const std::string& path, std::int64_t offset, const Bytes& bytes) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(offset);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Le(std::uint64_t v, int width) {
    Bytes b;
    for (int i = 0; i < width; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return b;
}

// The drive with that letter ("?": the current one), opened as the analysers open it.
std::unique_ptr<TBuffer> OpenVolume(Session& s, const std::string& drivePath, bool fat,
                                    std::uint32_t window) {
    const DriveInfo* drive = nullptr;
    if (drivePath == "?") {
        drive = s.CurrentDrive();
    } else {
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(drivePath.front())));
        for (const DriveInfo& d : s.drives)
            if (d.Letter == letter) drive = &d;
    }
    std::shared_ptr<ByteSource> source;
    if (drive)
        source = OpenDriveSource(*drive, s.Reporter(), s.texts);
    else
        s.Log(FormatOsError(s.Msg(msg::OpenDiskError), ENOENT), LogKind::Error);
    return TBuffer::OpenVolume(source, s.Reporter(), s.texts, fat, window);
}

std::unique_ptr<TBuffer> OpenBootReader(Session& s, const std::string& drivePath) {
    for (const DriveInfo& d : s.drives)
        if (d.Letter == drivePath.front())
            return TBuffer::OpenBootReader(OpenDriveSource(d, s.Reporter(), s.texts), s.Reporter(), s.texts);
    return TBuffer::OpenBootReader(nullptr, s.Reporter(), s.texts);
}

class TBufferTest : public ::testing::Test {
  protected:
    void SetUp() override { session.SetView(&view); }

    // Decompresses the fixture and lists it as drive `letter` (the whole file, or a stretch of it).
    std::string AddImage(const std::string& name, char letter = 'd') {
        const std::string path = test::FixtureImage(name + ".img", dir.path());
        if (!path.empty()) AddDrive(letter, path, 0, static_cast<std::int64_t>(fs::file_size(path)));
        return path;
    }
    void AddDrive(char letter, const std::string& path, std::int64_t offset, std::int64_t length) {
        DriveInfo d;
        d.Letter = letter;
        d.DeviceName = path;
        d.DeviceOffset = offset;
        d.ExtentLength = length;
        session.drives.push_back(d);
    }
    // Reads through the reader and checks the bytes against the file; returns the count.
    std::int64_t ReadAndCompare(TBuffer& r, const std::string& path, std::int64_t offset, std::uint32_t count,
                                std::int64_t volumeBase = 0) {
        Bytes got(count, 0xCC);
        const std::int64_t n = r.ReadBytes(count, got.data(), offset);
        EXPECT_GE(n, 0);
        got.resize(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
        EXPECT_EQ(got, FileBytes(path, volumeBase + offset, got.size())) << "offset " << offset;
        return n;
    }

    test::TempDir dir;
    Session session;
    RecordingView view;
};

#define REQUIRE_IMAGE(path)                                                                                  \
    if ((path).empty()) GTEST_FAIL() << "fixture image missing"

TEST_F(TBufferTest, GeometryFromRealBootSectors) {
    struct Case {
        const char* image;
        bool fat;
        std::int64_t spc, clusters;
    };
    const Case cases[] = {
        {"fat12", true, 1, 2880},     // "FAT12" label: the 16-bit count
        {"fat16", true, 4, 12288},    // extended signature at 0x26, 16-bit count 49152
        {"fat32", true, 1, 69632},    // signature at 0x42, 32-bit count
        {"fat32_4k", true, 8, 66559}, // 532476 sectors: the odd tail is not a cluster
        // Without the FAT flag the FAT32 fields at 0x28 (root cluster 2) read as a sector count.
        {"fat32", false, 1, std::int64_t{2} << 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        session.drives.clear();
        const std::string path = AddImage(c.image);
        REQUIRE_IMAGE(path);
        auto r = OpenVolume(session, "d", c.fat, 64);
        EXPECT_EQ(r->Status, 0);
        EXPECT_EQ(r->BytesPerSector, 512);
        EXPECT_EQ(r->SectorsPerCluster, c.spc);
        EXPECT_EQ(r->TotalClusters, c.clusters);
        EXPECT_EQ(r->Capacity(), 64u * 512);
        EXPECT_EQ(r->DeviceReads(), 1u);
    }
    EXPECT_TRUE(view.lines.empty());
}

TEST_F(TBufferTest, GeometryFromPatchedBootSectors) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::int64_t, Bytes>> patches;
        std::int32_t status;
        std::int64_t spc, clusters;
    };
    const Case cases[] = {
        {"no extended signature, hard-disk media: size unknown", {{0x26, {0}}}, 0, 4, 0},
        {"no signature, media 0xF0: tracks x heads x 80",
         {{0x26, {0}}, {0x15, {0xF0}}},
         0,
         4,
         32 * 4 * 80 / 4},
        {"16-bit count 0: the 32-bit count", {{0x13, Le(0, 2)}, {0x20, Le(100000, 4)}}, 0, 4, 25000},
        {"blanks around the FAT12 label are trimmed",
         {{0x26, {0}}, {0x36, {' ', 'F', 'A', 'T', '1', '2', ' ', ' '}}},
         0,
         4,
         12288},
        {"zero sectors per cluster", {{0x0D, {0}}}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session.drives.clear();
        view.lines.clear();
        const std::string path = AddImage("fat16");
        REQUIRE_IMAGE(path);
        for (const auto& [offset, bytes] : c.patches)
            Patch(path, offset, bytes);
        auto r = OpenVolume(session, "D", true, 64);
        EXPECT_EQ(r->Status, c.status);
        EXPECT_EQ(r->SectorsPerCluster, c.spc);
        EXPECT_EQ(r->TotalClusters, c.clusters);
        if (c.status == 1) {
            ASSERT_EQ(view.lines.size(), 1u);
            EXPECT_EQ(view.lines[0].text, " Sector Per Cluster - Zero");
            EXPECT_EQ(view.lines[0].kind, LogKind::Error);
            EXPECT_TRUE(view.lines[0].box);
        } else {
            EXPECT_TRUE(view.lines.empty());
        }
    }
}

TEST_F(TBufferTest, ZeroSizedVolumeLogsEveryRead) {
    const std::string path = AddImage("fat16");
    REQUIRE_IMAGE(path);
    Patch(path, 0x26, {0}); // no way left to learn the size
    auto r = OpenVolume(session, "d", true, 64);
    ASSERT_EQ(r->TotalClusters, 0);
    Bytes buf(64);
    for (std::int64_t offset : {0, 4096}) {
        EXPECT_EQ(r->ReadBytes(64, buf.data(), offset), 0);
    }
    ASSERT_EQ(view.lines.size(), 2u);
    EXPECT_EQ(view.lines[0].text, "Sector count invalid: 1||0||0||4");
    EXPECT_EQ(view.lines[1].text, "Sector count invalid: 1||4096||0||4");
    EXPECT_EQ(view.lines[1].kind, LogKind::Error);
    EXPECT_FALSE(view.lines[1].box);
    EXPECT_EQ(r->DeviceReads(), 1u); // only the boot sector

    session.quiet = true;
    EXPECT_EQ(r->ReadBytes(64, buf.data(), 0), 0);
    EXPECT_EQ(view.lines.size(), 2u);
}

TEST_F(TBufferTest, UnreadableDrive) {
    AddDrive('e', (dir.path() / "gone.img").string(), 0, 0);
    const std::string openError = "Open disk error: No such file or directory (2)";
    for (const char* drive : {"e", "q"}) { // a missing image, a letter no drive has
        view.lines.clear();
        auto r = OpenVolume(session, drive, true, 64);
        EXPECT_EQ(r->Status, 2);
        ASSERT_EQ(view.lines.size(), 2u);
        EXPECT_EQ(view.lines[0].text, openError);
        EXPECT_FALSE(view.lines[0].box);
        EXPECT_EQ(view.lines[1].text, " Unable to read drive. Administrator rights may be required.");
        EXPECT_EQ(view.lines[1].kind, LogKind::Error);
        EXPECT_TRUE(view.lines[1].box);
        // Nothing to read from: every later read gives nothing.
        Bytes buf(16);
        EXPECT_EQ(r->ReadBytes(16, buf.data(), 0), 0);
        ASSERT_EQ(view.lines.size(), 3u); // size 0: stopped before any read
        EXPECT_EQ(view.lines[2].text, "Sector count invalid: 1||0||0||0");
        EXPECT_EQ(r->ReadSectors(1, 0), 0);
        EXPECT_EQ(view.lines.size(), 3u);
    }
    auto boot = OpenBootReader(session, "e");
    EXPECT_EQ(boot->Status, 1);

    session.quiet = true;
    view.lines.clear();
    EXPECT_EQ(OpenVolume(session, "e", true, 64)->Status, 2);
    EXPECT_TRUE(view.lines.empty());
}

TEST_F(TBufferTest, WindowHitsAndMisses) {
    const std::string path = AddImage("fat16");
    REQUIRE_IMAGE(path);
    auto r = OpenVolume(session, "d", true, 64);
    ASSERT_EQ(r->Status, 0);
    // The boot sector callers see is the device's, not the copy the geometry step adjusted.
    EXPECT_EQ(ReadAndCompare(*r, path, 0, 512), 512);
    EXPECT_EQ(r->DeviceReads(), 2u);
    EXPECT_EQ(r->WindowStart, 0);
    EXPECT_EQ(r->WindowEnd, 64);

    struct Step {
        std::int64_t offset;
        std::uint32_t count;
        std::uint64_t reads; // device reads after the step
    };
    const Step steps[] = {
        {1000, 32, 2},               // inside the window
        {63 * 512, 511, 2},          // ends one byte short of the window's end
        {63 * 512, 512, 3},          // ends exactly at WindowEnd x 512: a miss, new window at 63
        {63 * 512 + 7, 62 * 512, 3}, // the new window holds it
        {100, 4, 4},                 // before the window
        {100, 4, 4},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(ReadAndCompare(*r, path, s.offset, s.count), s.count);
        EXPECT_EQ(r->DeviceReads(), s.reads) << "offset " << s.offset << " count " << s.count;
    }
    EXPECT_TRUE(view.lines.empty());
}

TEST_F(TBufferTest, ReadsLongerThanTheWindowReturnExactBytes) {
    const std::string path = AddImage("fat16");
    REQUIRE_IMAGE(path);
    struct Case {
        std::uint32_t window;
        std::int64_t offset;
        std::uint32_t count;
    };
    const Case cases[] = {{4, 700, 5000}, {1, 511, 1026}, {3, 0, 1536}, {64, 12345, 300000}, {7, 1, 7 * 512}};
    for (const Case& c : cases) {
        auto r = OpenVolume(session, "d", true, c.window);
        EXPECT_EQ(ReadAndCompare(*r, path, c.offset, c.count), c.count) << "window " << c.window;
    }
}

TEST_F(TBufferTest, EndOfVolume) {
    const std::string path = AddImage("fat32_4k");
    REQUIRE_IMAGE(path);
    auto r = OpenVolume(session, "d", true, 64);
    const std::int64_t end = r->TotalClusters * r->SectorsPerCluster * 512;
    ASSERT_LT(end, static_cast<std::int64_t>(fs::file_size(path))); // sectors beyond exist on the device

    EXPECT_EQ(ReadAndCompare(*r, path, end - 100, 1000), 100);
    const std::uint64_t reads = r->DeviceReads();
    for (std::int64_t offset : {end, end + 512, end + 5000, std::int64_t{1} << 40}) {
        Bytes buf(64, 0xCC);
        EXPECT_EQ(r->ReadBytes(64, buf.data(), offset), 0) << offset;
        EXPECT_EQ(buf, Bytes(64, 0xCC));
        EXPECT_EQ(r->WindowStart, end / 512); // the one-sector window just past the end
    }
    EXPECT_EQ(r->DeviceReads(), reads);
    EXPECT_TRUE(view.lines.empty());
    // A failed read does not leave the reader crippled: full windows again.
    EXPECT_EQ(ReadAndCompare(*r, path, 4096, 512), 512);
    EXPECT_EQ(r->WindowEnd - r->WindowStart, 64);
}

// Two volumes back to back in one disk image: neither reads the other's bytes.
TEST_F(TBufferTest, VolumeStaysInsideItsExtent) {
    const std::string first = test::FixtureImage("fat12.img", dir.path());
    const std::string second = test::FixtureImage("fat16.img", dir.path());
    REQUIRE_IMAGE(first);
    REQUIRE_IMAGE(second);
    const std::string disk = (dir.path() / "disk.img").string();
    {
        std::ofstream out(disk, std::ios::binary);
        out << std::ifstream(first, std::ios::binary).rdbuf()
            << std::ifstream(second, std::ios::binary).rdbuf();
    }
    const std::int64_t firstLength = 2880 * 512;
    Patch(disk, 0x13, Le(4000, 2)); // the first volume claims more sectors than its extent holds
    AddDrive('d', disk, 0, firstLength);
    AddDrive('e', disk, firstLength, static_cast<std::int64_t>(fs::file_size(second)));

    auto d = OpenVolume(session, "d", true, 16);
    ASSERT_EQ(d->TotalClusters, 4000);
    EXPECT_EQ(ReadAndCompare(*d, disk, firstLength - 512, 4096), 512);
    EXPECT_EQ(d->ReadSectors(1, 2880), 0);
    EXPECT_EQ(d->ReadSectors(8, 2878), 1024);
    EXPECT_TRUE(view.lines.empty()); // the extent's end is no OS error

    session.currentDrive = 1;
    for (const char* path : {"E", "?"}) {
        auto e = OpenVolume(session, path, true, 16);
        EXPECT_EQ(e->TotalClusters, 12288) << path;
        EXPECT_EQ(ReadAndCompare(*e, disk, 0, 2048, firstLength), 2048);
    }
}

// An image taken from a disk with 4 KiB logical sectors: its boot sector counts in those.
TEST_F(TBufferTest, ImageWithLargeSectors) {
    const std::string path = (dir.path() / "4kn.img").string();
    if (std::system(("mkfs.fat -S 4096 -C '" + path + "' 8192 >/dev/null 2>&1").c_str()) != 0)
        GTEST_FAIL() << "mkfs.fat unavailable";
    AddDrive('d', path, 0, 8 << 20);
    auto r = OpenVolume(session, "d", true, 16);
    EXPECT_EQ(r->Status, 0);
    EXPECT_EQ(r->BytesPerSector, 4096);
    EXPECT_EQ(r->TotalClusters * r->SectorsPerCluster, 2048);
    EXPECT_EQ(ReadAndCompare(*r, path, 4096 * 15 + 3000, 3 * 16 * 4096), 3 * 16 * 4096);
    EXPECT_EQ(ReadAndCompare(*r, path, (8 << 20) - 100, 4096), 100);
    Bytes buf(16);
    EXPECT_EQ(r->ReadBytes(16, buf.data(), 8 << 20), 0);
    EXPECT_TRUE(view.lines.empty());
}

TEST_F(TBufferTest, TruncatedDeviceGivesShortCounts) {
    const std::string path = AddImage("fat16");
    REQUIRE_IMAGE(path);
    const std::int64_t cut = 10 * 1024 * 1024 + 100; // the boot sector claims 24 MiB
    fs::resize_file(path, static_cast<std::uintmax_t>(cut));
    auto r = OpenVolume(session, "d", true, 64);
    ASSERT_EQ(r->TotalClusters, 12288);

    EXPECT_EQ(ReadAndCompare(*r, path, cut - 1000, 65536), 1000);
    EXPECT_EQ(ReadAndCompare(*r, path, 20 * 1024 * 1024, 4096), 0);
    EXPECT_TRUE(view.lines.empty()); // end of file is no OS error
    // A sector that arrives only in part cannot serve an offset past what came.
    Bytes buf(10, 0xCC);
    EXPECT_EQ(r->ReadBytes(10, buf.data(), cut + 50), 0);
    EXPECT_EQ(buf, Bytes(10, 0xCC));
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(view.lines[0].text, "Start Offset Error150||10485910||512");
    EXPECT_TRUE(view.lines[0].box);

    // Short reads do not shrink later windows.
    const std::uint64_t reads = r->DeviceReads();
    EXPECT_EQ(ReadAndCompare(*r, path, 0, 512), 512);
    EXPECT_EQ(ReadAndCompare(*r, path, 63 * 512, 511), 511);
    EXPECT_EQ(r->DeviceReads(), reads + 1);
}

TEST_F(TBufferTest, CloneAndBootReader) {
    const std::string path = AddImage("fat16");
    REQUIRE_IMAGE(path);
    auto r = OpenVolume(session, "d", true, 64);
    auto c = TBuffer::CloneReader(*r, 8);
    EXPECT_EQ(c->Source(), r->Source());
    EXPECT_EQ(c->Capacity(), 8u * 512);
    EXPECT_EQ(c->TotalClusters, r->TotalClusters);
    EXPECT_EQ(c->SectorsPerCluster, r->SectorsPerCluster);
    EXPECT_EQ(0, std::memcmp(c->Buffer(), r->Buffer(), 512));
    EXPECT_EQ(c->DeviceReads(), 0u);
    EXPECT_EQ(ReadAndCompare(*c, path, 0x800, 64), 64); // own window, own device
    EXPECT_EQ(c->DeviceReads(), 1u);
    EXPECT_EQ(r->DeviceReads(), 1u);

    auto boot = OpenBootReader(session, "d");
    EXPECT_EQ(boot->Status, 0);
    ASSERT_EQ(boot->Capacity(), 512u);
    EXPECT_EQ(Bytes(boot->Buffer(), boot->Buffer() + 512), FileBytes(path, 0, 512));
}

TEST_F(TBufferTest, DirectSectorReadsDoNotLeaveAStaleWindow) {
    const std::string path = AddImage("fat16");
    REQUIRE_IMAGE(path);
    auto r = OpenVolume(session, "d", true, 64);
    EXPECT_EQ(ReadAndCompare(*r, path, 0, 512), 512);
    EXPECT_EQ(r->ReadSectors(2, 1000), 1024);
    EXPECT_EQ(Bytes(r->Buffer(), r->Buffer() + 1024), FileBytes(path, 1000 * 512, 1024));
    EXPECT_EQ(ReadAndCompare(*r, path, 0, 512), 512);
    // A request above the buffer grows it to whole sectors.
    EXPECT_EQ(r->ReadSectors(100, 0), 100 * 512);
    EXPECT_EQ(r->Capacity(), 100u * 512);
}

TEST_F(TBufferTest, HostileOffsetsAndSizes) {
    const std::string path = AddImage("fat16");
    REQUIRE_IMAGE(path);
    auto r = OpenVolume(session, "d", true, 64);
    Bytes buf(64, 0xCC);
    EXPECT_EQ(r->ReadBytes(16, buf.data(), -4096), 0);
    EXPECT_EQ(buf, Bytes(64, 0xCC));
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(view.lines[0].text, "Start Sector invalid: -8||-4096||12288||4");
    // Nothing is copied, so a small destination is safe even for the largest count.
    EXPECT_EQ(r->ReadBytes(0xFFFFFFFFu, buf.data(), std::numeric_limits<std::int64_t>::max() - 10), 0);
    EXPECT_EQ(r->ReadBytes(0, buf.data(), 0), 0);

    // A sector number whose byte position overflows is an OS-level invalid argument.
    view.lines.clear();
    EXPECT_EQ(r->ReadSectors(1, std::numeric_limits<std::int64_t>::max() / 256), 0);
    ASSERT_EQ(view.lines.size(), 1u);
    EXPECT_EQ(view.lines[0].text, "Read Error: ReadCount = 512 Result = 0: Invalid argument (22)");
    EXPECT_FALSE(view.lines[0].box);

    // Window and buffer sizes stay within what 16-bit sector counts allow.
    auto big = OpenVolume(session, "d", true, 1u << 30);
    EXPECT_EQ(big->Capacity(), std::size_t{0xFFFF} * 512);
    big->ResizeBuffer(512, 1u << 20);
    EXPECT_EQ(big->Capacity(), std::size_t{0xFFFF} * 512);
    big->ResizeBuffer(0, 8); // no such sector size: ignored
    EXPECT_EQ(big->BytesPerSector, 512);
    auto none = OpenVolume(session, "d", true, 0);
    EXPECT_EQ(ReadAndCompare(*none, path, 700, 600), 600);
}

TEST_F(TBufferTest, AbsurdSectorCountFromBootSector) {
    const std::string path = AddImage("fat16");
    REQUIRE_IMAGE(path);
    Patch(path, 0x28, Le(0x7FFFFFFFFFFFFFFFull, 8));
    auto r = OpenVolume(session, "d", false, 64); // as the NTFS side opens it
    EXPECT_EQ(r->TotalClusters, 0x7FFFFFFFFFFFFFFF / 4);
    Bytes buf(4096, 0xCC);
    for (std::int64_t offset : {std::int64_t{1} << 40, std::numeric_limits<std::int64_t>::max() - 4096})
        EXPECT_EQ(r->ReadBytes(4096, buf.data(), offset), 0);
    EXPECT_EQ(ReadAndCompare(*r, path, 512, 512), 512);
}

// A volume of sectors numbered in their bytes, whose boot sector claims claimed sectors
// (only held of them are there).
std::shared_ptr<MemorySource> NumberedVolume(std::uint32_t held, std::uint64_t claimed) {
    Bytes image(std::size_t{held} * 512);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i / 512 + 1);
    image[0x0D] = 1;
    const Bytes total = Le(claimed, 8);
    std::copy(total.begin(), total.end(), image.begin() + 0x28);
    return std::make_shared<MemorySource>(std::move(image));
}

TEST_F(TBufferTest, AnUnreadableSectorCostsItselfOnlyAndIsCounted) {
    const auto volume = NumberedVolume(128, 128);
    for (const bool zeroFill : {false, true}) {
        auto failing =
            std::make_shared<test::FailingSource>(volume, std::vector<test::ByteRange>{{10 * 512 + 100, 10}});
        auto r = TBuffer::OpenVolume(failing, view, session.texts, false, 64);
        ASSERT_EQ(r->Status, 0);
        r->ZeroFillDamage = zeroFill;
        Bytes got(20 * 512, 0xCC);
        const std::int64_t n = r->ReadBytes(static_cast<std::uint32_t>(got.size()), got.data(), 0);
        Bytes want(20 * 512);
        ASSERT_EQ(volume->Read(want.data(), want.size(), 0).bytes, want.size());
        EXPECT_EQ(r->Damage().UnreadableSectors, 1u) << zeroFill;
        EXPECT_EQ(r->Damage().MissingSectors, 0u);
        if (zeroFill) {
            // Zeros stand for sector 10 alone; the sectors after it in the same window are real.
            std::fill_n(want.begin() + 10 * 512, 512, std::uint8_t{0});
            EXPECT_EQ(n, 20 * 512);
            EXPECT_EQ(got, want);
        } else {
            EXPECT_EQ(n, 10 * 512);
            EXPECT_TRUE(std::equal(want.begin(), want.begin() + n, got.begin()));
        }
        // Sectors the window holds beyond the request are not charged to it.
        const ReadDamage before = r->Damage();
        EXPECT_EQ(r->ReadBytes(512, got.data(), 30 * 512), 512);
        EXPECT_EQ(r->Damage(), before);
        EXPECT_FALSE(view.lines.empty()); // the failed device read is logged
    }
}

TEST_F(TBufferTest, BytesPastTheEndOfTheSourceAreCountedMissing) {
    const auto volume = NumberedVolume(50, 128); // an image cut after 50 of 128 sectors
    for (const bool zeroFill : {false, true}) {
        auto r = TBuffer::OpenVolume(volume, view, session.texts, false, 64);
        r->ZeroFillDamage = zeroFill;
        Bytes got(2048, 0xCC);
        const std::int64_t n = r->ReadBytes(2048, got.data(), 49 * 512);
        EXPECT_EQ(n, zeroFill ? 2048 : 512);
        EXPECT_EQ(got[0], 50);
        if (zeroFill) {
            EXPECT_EQ(got[2047], 0);
        }
        EXPECT_EQ(r->Damage().MissingSectors, 3u);
        EXPECT_EQ(r->Damage().UnreadableSectors, 0u);
        // Past the end of the source at an offset inside a sector: counted, and no error.
        EXPECT_EQ(r->ReadBytes(10, got.data(), 60 * 512 + 50), zeroFill ? 10 : 0);
        EXPECT_EQ(r->Damage().MissingSectors, 4u);
        // Past the volume's own end as well.
        EXPECT_EQ(r->ReadBytes(512, got.data(), 200 * 512), zeroFill ? 512 : 0);
        EXPECT_EQ(r->Damage().MissingSectors, 5u);
    }
    EXPECT_TRUE(view.lines.empty()); // the end of an image is no read error
}

TEST_F(TBufferTest, AnUnreadableBootSectorIsNoVolume) {
    auto failing =
        std::make_shared<test::FailingSource>(NumberedVolume(128, 128), std::vector<test::ByteRange>{{0, 1}});
    EXPECT_EQ(TBuffer::OpenVolume(failing, view, session.texts, false, 64)->Status, 2);
    EXPECT_EQ(TBuffer::OpenBootReader(failing, view, session.texts)->Status, 1);
}

} // namespace
} // namespace dorvane
