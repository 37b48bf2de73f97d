// Image containers made by real tools (ewfacquire, qemu-img, split) read back as the raw
// image they were made from, and list the same drives.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "support/TempDir.h"
#include "volume/DriveLetters.h"
#include "volume/DriveList.h"
#include "volume/ImageFormat.h"
#include "volume/ImageSource.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;

// Pairs a raw fixture with the container fixture made from it and the format that detection must
// report.
struct Container {
    const char* raw;
    std::vector<const char*> pieces; // the first one is named as the target
    ImageFormat format;
};

const Container kContainers[] = {
    {"fat12.img", {"fat12.E01"}, ImageFormat::Ewf},
    {"fat12.img", {"fat12.vhd"}, ImageFormat::Vhd},
    {"mbr_disk.img", {"mbr_disk.vmdk"}, ImageFormat::Vmdk},
    {"mbr_disk.img",
     {"mbr_disk.split.001", "mbr_disk.split.002", "mbr_disk.split.003", "mbr_disk.split.004"},
     ImageFormat::SplitRaw},
};

// Copies every piece into dir so that split pieces sit side by side, and returns the first path
// found. A missing piece is recorded as a failure but does not stop the loop.
std::string Unpack(const Container& c, const fs::path& dir) {
    std::string first;
    for (const char* piece : c.pieces) {
        const std::string path = test::FixtureImage(piece, dir);
        if (path.empty()) ADD_FAILURE() << "missing fixture " << piece;
        if (first.empty()) first = path;
    }
    return first;
}

// Reads the whole source in fixed steps. Every read must return the full count asked for, and the
// last read is cut to the bytes left.
std::vector<char> ReadAll(ByteSource& s) {
    std::vector<char> bytes(static_cast<std::size_t>(s.Length()));
    // Odd-sized reads, so that some cross the split pieces' and the containers' block edges.
    constexpr std::uint64_t kStep = 3 * 1024 * 1024 + 17;
    for (std::uint64_t at = 0; at < bytes.size(); at += kStep) {
        const std::uint64_t want = std::min<std::uint64_t>(kStep, bytes.size() - at);
        const SourceRead r = s.Read(bytes.data() + at, want, static_cast<std::int64_t>(at));
        EXPECT_EQ(r.bytes, want) << "at " << at;
        EXPECT_EQ(r.error, 0);
    }
    return bytes;
}

TEST(ImageSource, ContainersReadAsTheirRawImage) {
    for (const Container& c : kContainers) {
        SCOPED_TRACE(c.pieces[0]);
        test::TempDir tmp;
        const std::string raw = test::FixtureImage(c.raw, tmp.path());
        const std::string image = Unpack(c, tmp.path());
        ASSERT_FALSE(raw.empty() || image.empty());
        EXPECT_EQ(DetectImageFormat(image), c.format);
        EXPECT_EQ(DetectImageFormat(raw), ImageFormat::Raw);

        // With offset 0 and length 0, the source spans the whole image, as the length check
        // against the raw file size shows.
        const OpenedSource opened = OpenImageSource(image, 0, 0);
        ASSERT_TRUE(opened.Source) << opened.Reason;
        ASSERT_EQ(opened.Source->Length(), static_cast<std::int64_t>(fs::file_size(raw)));
        const OpenedSource plain = OpenImageSource(raw, 0, 0);
        ASSERT_TRUE(plain.Source);
        EXPECT_TRUE(ReadAll(*opened.Source) == ReadAll(*plain.Source));

        // A stretch from an offset ends where the image ends.
        const std::int64_t size = opened.Source->Length();
        // Asks for 1 MiB from 4096 bytes before the end and gets only those 4096. A larger read is
        // also cut at 4096 bytes, and a read at the end returns nothing.
        const OpenedSource tail = OpenImageSource(image, size - 4096, 1 << 20);
        ASSERT_TRUE(tail.Source);
        EXPECT_EQ(tail.Source->Length(), 4096);
        char a[8192], b[4096];
        EXPECT_EQ(tail.Source->Read(a, sizeof a, 0).bytes, 4096u);
        EXPECT_EQ(plain.Source->Read(b, sizeof b, size - 4096).bytes, 4096u);
        EXPECT_EQ(std::memcmp(a, b, sizeof b), 0);
        EXPECT_EQ(tail.Source->Read(a, 1, 4096).bytes, 0u);
    }
}

EnumerateResult ListImage(const std::string& image) {
    DriveSources s;
    s.Devices = false;
    s.Images = {image};
    DriveLetters letters;
    return EnumerateDrives(s, letters);
}

TEST(ImageSource, ContainersListTheDrivesOfTheirRawImage) {
    for (const Container& c : kContainers) {
        SCOPED_TRACE(c.pieces[0]);
        test::TempDir tmp;
        const std::string raw = test::FixtureImage(c.raw, tmp.path());
        const std::string image = Unpack(c, tmp.path());
        const auto want = ListImage(raw);
        const auto got = ListImage(image);
        ASSERT_TRUE(got.Errors.empty()) << got.Errors[0];
        ASSERT_EQ(got.Drives.size(), want.Drives.size());
        for (std::size_t i = 0; i < want.Drives.size(); ++i) {
            const DriveInfo& w = want.Drives[i];
            const DriveInfo& g = got.Drives[i];
            SCOPED_TRACE(w.Caption);
            EXPECT_EQ(g.Caption, w.Caption);
            // A drive listed from a container names the container path as its device, not the raw
            // image.
            EXPECT_EQ(g.DeviceName, image);
            EXPECT_EQ(g.DeviceOffset, w.DeviceOffset);
            EXPECT_EQ(g.ExtentLength, w.ExtentLength);
            EXPECT_EQ(g.FsType, w.FsType);
            EXPECT_EQ(g.TotalBytes, w.TotalBytes);
            EXPECT_EQ(g.FreeBytes, w.FreeBytes);
            if (w.FsType != 3) { // NTFS keeps its label in the MFT
                EXPECT_EQ(g.Label, w.Label);
            }
        }
    }
}

TEST(ImageSource, SplitPiecesByName) {
    test::TempDir tmp;
    const auto make = [&](const char* name) {
        std::ofstream(tmp.path() / name) << std::string(1024, 'x');
        return (tmp.path() / name).string();
    };
    const std::string lone = make("lone.001");
    EXPECT_EQ(DetectImageFormat(lone), ImageFormat::Raw); // a single piece reads as it is
    const std::string first = make("disk.aa");
    make("disk.ab");
    EXPECT_EQ(DetectImageFormat(first), ImageFormat::SplitRaw);
    const std::string second = make("disk.002");
    make("disk.001");
    EXPECT_EQ(DetectImageFormat(second), ImageFormat::Raw); // not the first piece
    EXPECT_EQ(DetectImageFormat((tmp.path() / "missing.E01").string()), ImageFormat::Raw);
}

TEST(ImageSource, BrokenContainerIsOneClearError) {
    test::TempDir tmp;
    // An EWF signature with nothing that follows it, and a VMDK cut after its header.
    const fs::path ewf = tmp.path() / "cut.E01";
    std::ofstream(ewf, std::ios::binary)
        << std::string("EVF\x09\x0d\x0a\xff\x00", 8) << std::string(4096, '\x55');
    const std::string vmdk = test::FixtureImage("mbr_disk.vmdk", tmp.path());
    ASSERT_FALSE(vmdk.empty());
    // Keeps only the first 2048 bytes of the VMDK.
    fs::resize_file(vmdk, 2048);
    // Each broken container must fail to open with a reason, and listing it must give exactly one
    // error and no drives.
    for (const std::string& image : {ewf.string(), vmdk}) {
        SCOPED_TRACE(image);
        const OpenedSource o = OpenImageSource(image, 0, 0);
        EXPECT_FALSE(o.Source);
        EXPECT_FALSE(o.Reason.empty());
        const auto r = ListImage(image);
        EXPECT_TRUE(r.Drives.empty());
        ASSERT_EQ(r.Errors.size(), 1u);
        EXPECT_NE(r.Errors[0].find("Cannot open image"), std::string::npos) << r.Errors[0];
    }
}

} // namespace
} // namespace dorvane
