// Every encoding of the boot sectors' cluster and sector sizes, and what is refused, read
// by every reader of them: the decoders, the drive list's geometry, the sector window, the
// volume probe and the NTFS volume. One boot sector means one cluster size everywhere.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/Session.h"
#include "ntfs/NtfsVolume.h"
#include "support/TempDir.h"
#include "volume/RawReader.h"
#include "volume/TBuffer.h"
#include "volume/VolumeGeometry.h"
#include "volume/VolumeProbe.h"

namespace dorvane {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::int64_t kImageBytes = 64 << 20;

void Put(Bytes& b, std::size_t at, std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// An NTFS boot sector as mkntfs writes it, with the sizes under test.
Bytes NtfsBoot(std::uint32_t bytesPerSector, std::uint8_t spcByte) {
    Bytes b(512, 0);
    std::memcpy(b.data() + 3, "NTFS    ", 8);
    Put(b, 0x0B, bytesPerSector, 2);
    b[0x0D] = spcByte;
    b[0x15] = 0xF8;
    Put(b, 0x28, bytesPerSector ? kImageBytes / bytesPerSector - 1 : 1, 8);
    Put(b, 0x30, 4, 8);
    Put(b, 0x38, 8, 8);
    b[0x40] = 0xF6; // 1 KiB records
    Put(b, 0x1FE, 0xAA55, 2);
    return b;
}

// A FAT boot sector of FAT32's layout (or FAT16's) whose tables and data fit the image.
Bytes FatBoot(std::uint32_t bytesPerSector, std::uint8_t spc, bool fat32) {
    Bytes b(512, 0);
    b[0] = 0xEB;
    std::memcpy(b.data() + 3, "mkfs.fat", 8);
    Put(b, 0x0B, bytesPerSector, 2);
    b[0x0D] = spc;
    Put(b, 0x0E, fat32 ? 32 : 4, 2);
    b[0x10] = 2;
    Put(b, 0x11, fat32 ? 0 : 512, 2);
    Put(b, 0x16, fat32 ? 0 : 32, 2);
    Put(b, 0x20, kImageBytes / std::max<std::uint32_t>(bytesPerSector, 1), 4);
    if (fat32) {
        Put(b, 0x24, 100, 4);
        Put(b, 0x2C, 2, 4);
    }
    Put(b, 0x1FE, 0xAA55, 2);
    return b;
}

class BootSectorTable : public testing::Test {
  protected:
    void SetUp() override {
        path_ = (dir_.path() / "volume.img").string();
        std::ofstream(path_).close();
        std::filesystem::resize_file(path_, kImageBytes);
    }

    // The probe's view of an image file whose first sector is boot.
    DriveInfo Probe(const Bytes& boot) {
        std::fstream f(path_, std::ios::binary | std::ios::in | std::ios::out);
        f.write(reinterpret_cast<const char*>(boot.data()), static_cast<std::streamsize>(boot.size()));
        f.close();
        DriveInfo d;
        d.DeviceName = path_;
        d.ExtentLength = d.TotalBytes = kImageBytes;
        RawReader reader;
        int error = 0;
        EXPECT_TRUE(reader.Open(RawDevicePath(d), error));
        EXPECT_TRUE(ProbeVolume(d, reader));
        return d;
    }

    // The sector window's cluster size (0 when it refused the boot sector).
    std::int64_t WindowSectorsPerCluster(const Bytes& boot, bool fat) {
        Bytes image = boot;
        image.resize(1 << 20, 0);
        auto source = std::make_shared<MemorySource>(std::move(image));
        const auto reader = TBuffer::OpenVolume(source, session_.Reporter(), session_.texts, fat, 64);
        return reader->Status == 0 ? reader->SectorsPerCluster : 0;
    }

    test::TempDir dir_;
    std::string path_;
    Session session_;
};

const TableRead kNoTables = [](void*, std::size_t, std::int64_t) { return std::size_t{0}; };

TEST_F(BootSectorTable, NtfsClusterEncodingsAndSectorSizes) {
    struct Encoding {
        std::uint8_t byte;
        std::uint32_t sectors; // 0: the byte gives no cluster size
    };
    const Encoding encodings[] = {
        {1, 1},       {2, 2},    {4, 4},      {8, 8},      {16, 16},    {32, 32},     {64, 64},
        {128, 128},   {0xFF, 2}, {0xF9, 128}, {0xF8, 256}, {0xF7, 512}, {0xF6, 1024}, {0xF5, 2048},
        {0xF4, 4096}, {0xF3, 0}, {0xEC, 0},   {0xE1, 0},   {0xE0, 0},   {0xC0, 0},    {0x81, 0},
        {0, 0},       {3, 0},    {0x7F, 0},   {0x90, 0},
    };
    for (const std::uint32_t bps : {512u, 1024u, 2048u, 4096u, 256u, 0u, 128u, 768u, 8192u}) {
        for (const Encoding& e : encodings) {
            SCOPED_TRACE(testing::Message() << bps << "-byte sectors, byte 0x" << std::hex << int(e.byte));
            EXPECT_EQ(DecodeNtfsSectorsPerCluster(e.byte), e.sectors);
            const bool sectorSize = bps >= 256 && bps <= 4096 && (bps & (bps - 1)) == 0;
            const std::uint64_t cluster = std::uint64_t{e.sectors} * bps;
            const bool accepted = sectorSize && e.sectors != 0 && cluster <= (2u << 20);
            const Bytes boot = NtfsBoot(bps, e.byte);

            EXPECT_EQ(IsNtfsBootSector(boot), accepted);
            EXPECT_EQ(IsNtfsBootSectorRaw(boot), accepted);
            const auto g = BootGeometry(boot, kNoTables); // the drive list
            ASSERT_EQ(g.has_value(), accepted);
            NtfsVolume volume(nullptr);
            const NtfsOpenResult open = volume.Open(std::make_unique<MemoryBytes>(boot), true);
            EXPECT_EQ(open != NtfsOpenResult::NotNtfs, accepted);
            if (!accepted) continue;
            EXPECT_EQ(g->BytesPerCluster, cluster);
            EXPECT_EQ(volume.Boot().ClusterBytes(), cluster);
            EXPECT_EQ(WindowSectorsPerCluster(boot, false), e.sectors);
            const DriveInfo d = Probe(boot);
            EXPECT_EQ(d.NtfsFound, 1);
            EXPECT_EQ(std::uint64_t{d.NtfsSectorsPerCluster} * d.SectorBytes, cluster);
        }
    }
    // Only the sector sizes the boot sector names are tried by the probe; one run with
    // a refused cluster size is enough to see it keep the default geometry.
    const DriveInfo refused = Probe(NtfsBoot(512, 0xF3));
    EXPECT_EQ(refused.NtfsFound, 0);
    EXPECT_EQ(refused.NtfsSectorsPerCluster, 8u);
}

TEST_F(BootSectorTable, FatAcceptanceIsTheSameForEveryReader) {
    struct Case {
        std::uint32_t bps;
        std::uint8_t spc;
        bool accepted;
    };
    std::vector<Case> cases;
    for (const std::uint32_t bps : {512u, 1024u, 2048u, 4096u})
        for (const std::uint8_t spc : {1, 2, 4, 8, 16, 32, 64, 128})
            cases.push_back({bps, spc, bps * spc <= 65536});   // FAT clusters end at 64 KiB
    for (const std::uint8_t spc : {0, 3, 6, 0x81, 0xF8, 0xFF}) // no shifted form on FAT
        cases.push_back({512, spc, false});
    cases.push_back({2559, 1, true}); // the shift test: 512 .. 2559 bytes
    for (const std::uint32_t bps : {0u, 256u, 511u, 2560u, 3072u, 8192u})
        cases.push_back({bps, 1, false});

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bps << "-byte sectors, " << int(c.spc) << " per cluster");
        for (const bool fat32 : {true, false}) {
            const Bytes boot = FatBoot(c.bps, c.spc, fat32);
            EXPECT_EQ(VerifyFatBootSector(ByteReader(boot.data(), boot.size())), c.accepted);
            EXPECT_EQ(IsFat32BootSector(boot), c.accepted && fat32);
            const auto g = BootGeometry(boot, kNoTables);
            ASSERT_EQ(g.has_value(), c.accepted) << (fat32 ? "FAT32" : "FAT16");
            if (c.accepted) {
                EXPECT_EQ(g->BytesPerCluster, c.bps * c.spc);
            }
        }
        if (c.accepted) {
            EXPECT_EQ(WindowSectorsPerCluster(FatBoot(c.bps, c.spc, true), true), c.spc);
        }
        const DriveInfo d = Probe(FatBoot(c.bps, c.spc, true));
        EXPECT_EQ(d.Fat32Found, c.accepted ? 1 : 0);
        if (c.accepted) {
            EXPECT_EQ(d.FatSectorsPerCluster, c.spc);
        }
    }
    // What the acceptance test leaves alone: the table count and the media byte.
    Bytes boot = FatBoot(512, 8, true);
    boot[0x10] = 0;
    boot[0x15] = 0;
    EXPECT_TRUE(VerifyFatBootSector(ByteReader(boot.data(), boot.size())));
    EXPECT_TRUE(IsFat32BootSector(boot));
    boot[0x0E] = 0; // no reserved sectors
    EXPECT_FALSE(VerifyFatBootSector(ByteReader(boot.data(), boot.size())));
    EXPECT_FALSE(BootGeometry(boot, kNoTables));
    EXPECT_EQ(Probe(boot).Fat32Found, 0);
    boot = FatBoot(512, 8, true);
    Put(boot, 0x1FE, 0, 2);
    EXPECT_FALSE(VerifyFatBootSector(ByteReader(boot.data(), boot.size())));
    EXPECT_FALSE(VerifyFatBootSector(ByteReader(boot.data(), 511))); // a short read
}

} // namespace
} // namespace dorvane
