// The one write secure erase has: nothing outside the volume's byte range, ever.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>

#include "erase/VolumeWriter.h"
#include "support/Sha256.h"
#include "support/TempDir.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kBefore = 1 << 20;
constexpr std::int64_t kVolume = 3 * 512 + 7; // not a whole number of anything
constexpr std::int64_t kAfter = 4096;

std::vector<std::uint8_t> Random(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<std::uint8_t>(gen());
    return v;
}

std::string Write(const fs::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p.string();
}

std::vector<std::uint8_t> Read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(VolumeWriter, WritesOnlyInsideTheVolume) {
    test::TempDir dir;
    const auto disk = Random(kBefore + kVolume + kAfter, 1);
    const std::string path = Write(dir.path() / "disk.img", disk);
    const WriterOpen opened = VolumeWriter::Open(path, kBefore, kVolume);
    ASSERT_TRUE(opened.writer) << opened.reason;
    VolumeWriter& w = *opened.writer;
    EXPECT_EQ(w.Length(), kVolume);

    const std::vector<std::uint8_t> ones(kVolume + 2, 0x11);
    // Refused whole, before a byte is written: past either end, straddling the end, or
    // at offsets whose sum would wrap.
    struct Refused {
        std::int64_t at;
        std::uint64_t count;
    } refused[] = {{-1, 1},          {-1, 2},         {kVolume, 1},   {kVolume - 1, 2},
                   {0, kVolume + 1}, {1, UINT64_MAX}, {INT64_MAX, 1}, {INT64_MIN, 1}};
    for (const Refused& r : refused)
        EXPECT_EQ(w.Write(r.at, ones.data(), std::min<std::uint64_t>(r.count, ones.size())), EINVAL)
            << r.at << " + " << r.count;
    EXPECT_EQ(w.BytesWritten(), 0u);
    EXPECT_EQ(Read(path), disk);

    EXPECT_EQ(w.Write(0, ones.data(), 1), 0);
    EXPECT_EQ(w.Write(kVolume - 1, ones.data(), 1), 0);
    EXPECT_EQ(w.Write(0, ones.data(), kVolume), 0);
    EXPECT_EQ(w.Write(kVolume, ones.data(), 0), 0);
    EXPECT_EQ(w.Sync(), 0);
    const auto after = Read(path);
    ASSERT_EQ(after.size(), disk.size());
    EXPECT_TRUE(std::equal(disk.begin(), disk.begin() + kBefore, after.begin()));
    EXPECT_TRUE(std::equal(disk.end() - kAfter, disk.end(), after.end() - kAfter));
    EXPECT_TRUE(
        std::all_of(after.begin() + kBefore, after.end() - kAfter, [](std::uint8_t b) { return b == 0x11; }));

    // Reads see the volume only, and what was written.
    std::vector<std::uint8_t> back(kVolume + 100, 0);
    EXPECT_EQ(w.Read(back.data(), back.size(), 0).bytes, static_cast<std::uint64_t>(kVolume));
    EXPECT_EQ(w.Read(back.data(), 10, kVolume).bytes, 0u);
}

TEST(VolumeWriter, RefusesWhatItMustNotWrite) {
    test::TempDir dir;
    const std::string path = Write(dir.path() / "disk.img", Random(8192, 2));
    struct Row {
        std::string device;
        std::int64_t offset, length;
        int error;
    } rows[] = {
        {path, 4096, 4097, ENOSPC}, // past the end: the image would grow
        {path, 0, 0, EINVAL},       // no volume
        {path, -512, 512, EINVAL},
        {path, INT64_MAX, 512, EINVAL},
        {(dir.path() / "missing.img").string(), 0, 512, ENOENT},
        {dir.path().string(), 0, 512, ENODEV}, // a folder
        {"/dev/null", 0, 512, ENODEV},         // a character device
    };
    for (const Row& r : rows) {
        const WriterOpen opened = VolumeWriter::Open(r.device, r.offset, r.length);
        EXPECT_FALSE(opened.writer) << r.device << " " << r.offset;
        EXPECT_EQ(opened.error, r.error) << r.device << " " << r.offset << ": " << opened.reason;
    }
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const WriterOpen readOnly = VolumeWriter::Open(path, 0, 512);
    EXPECT_FALSE(readOnly.writer);
    EXPECT_EQ(readOnly.error, EROFS);
}

} // namespace
} // namespace dorvane
