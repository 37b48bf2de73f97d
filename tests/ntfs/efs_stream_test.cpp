// Encrypted files: the raw import stream laid out byte for byte, the restore's checks, and
// the readers' handling of encrypted records on synthetic volumes (the cases real tools
// will not make: resident encrypted data, a missing or damaged $EFS, other 0x100 streams).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "base/ReadResult.h"
#include "engine/MemorySink.h"
#include "ntfs/EfsRestore.h"
#include "ntfs/EfsStream.h"
#include "ntfs/NtfsDefaultScan.h"
#include "ntfs/NtfsExtract.h"
#include "ntfs/SyntheticDrive.h"

#include "support/TestContext.h"

namespace dorvane::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Deterministic test bytes; the i / 509 term shifts the sequence every 509 bytes, so it does not
// repeat every 256 bytes and a block copied from the wrong offset shows up.
Bytes Pattern(std::size_t n, std::uint8_t seed) {
    Bytes v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(seed + i * 13 + i / 509);
    return v;
}

// Little-endian value of `width` bytes at `at`; b.at throws past the end.
std::uint64_t Le(const Bytes& b, std::size_t at, int width) {
    std::uint64_t v = 0;
    for (int i = width; i-- > 0;)
        v = v << 8 | b.at(at + static_cast<std::size_t>(i));
    return v;
}

// The stream of efs and data, the data handed over in pieces of `piece` bytes.
Bytes Build(const Bytes& efs, const Bytes& data, std::uint64_t clusterBytes, std::size_t piece) {
    MemorySink out;
    // The writer is given the total data length and the cluster size up front, before any data.
    EfsStreamWriter w(out, efs, data.size(), clusterBytes);
    // With empty data no Write is made, and Finish alone ends the stream.
    for (std::size_t at = 0; at < data.size(); at += piece)
        EXPECT_TRUE(w.Write(data.data() + at, std::min(piece, data.size() - at)));
    EXPECT_TRUE(w.Finish());
    return out.Take();
}

// The cases are the smallest power of two from 1 KiB that is at least the length: 10000 gives
// 16384 (shift 14). Anything past 32 KiB, 32769 included, gives shift 16.
TEST(EfsStream, ChunkSizeIsTheSmallestPowerFrom1KiBThatHoldsTheLengthUpTo32KiBElse64KiB) {
    const struct {
        std::uint64_t length;
        std::uint8_t shift;
    } cases[] = {{0, 10},     {1, 10},     {1024, 10},  {1025, 11},   {2048, 11},
                 {4096, 12},  {8192, 13},  {10000, 14}, {16384, 14},  {16385, 15},
                 {32768, 15}, {32769, 16}, {65536, 16}, {100000, 16}, {1ull << 40, 16}};
    for (const auto& c : cases) {
        const EfsChunk k = EfsChunkSize(c.length);
        EXPECT_EQ(k.Shift, c.shift) << c.length;
        EXPECT_EQ(k.Size, 1u << c.shift) << c.length;
    }
}

// Header, stream header, $EFS data header and value, data stream header: 20 + 30 + 16 + n + 42.
TEST(EfsStream, HeadersAndTheEfsValueComeFirstAsLaidOut) {
    const Bytes efs = {0xE1, 0xE2, 0xE3, 0xE4, 0xE5};
    const Bytes got = Build(efs, {}, 4096, 1);
    // The 20-byte header starts 0x00, 0x01, 0, 0 and then "ROBS" in UTF-16LE.
    Bytes want = {0x00, 0x01, 0, 0, 'R', 0, 'O', 0, 'B', 0, 'S', 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes stream = {30, 0, 0, 0, 'N', 0, 'T', 0, 'F', 0, 'S', 0, 0, 0,    0,
                          0,  0, 0, 0, 0,   0, 0,   0, 0,   2, 0,   0, 0, 0x10, 0x19};
    // Its length 21 is the 16-byte header plus the five value bytes.
    const Bytes efsHeader = {21, 0, 0, 0, 'G', 0, 'U', 0, 'R', 0, 'E', 0, 0, 0, 0, 0};
    // 14 is the byte length of "::$DATA", seven UTF-16 characters.
    const Bytes data = {42, 0, 0,  0, 'N', 0, 'T', 0, 'F', 0, 'S', 0, 0,   0, 0,   0, 0,   0, 0,   0, 0, 0,
                        0,  0, 14, 0, 0,   0, ':', 0, ':', 0, '$', 0, 'D', 0, 'A', 0, 'T', 0, 'A', 0};
    for (const Bytes* part : {&stream, &efsHeader, &efs, &data})
        want.insert(want.end(), part->begin(), part->end());
    EXPECT_EQ(got, want); // no data: no block
}

TEST(EfsStream, DataBlocksCarryOffsetLengthsShiftsAndTheBytesAsGiven) {
    struct Block {
        std::uint64_t p;
        std::uint32_t c;
        std::uint8_t shift;
    };
    const struct {
        std::size_t length;
        std::uint64_t cluster;
        std::uint8_t clusterShift;
        std::vector<Block> blocks;
    } cases[] = {
        // One 16 KiB chunk, shorter than declared; the block still says 10,000.
        {10000, 4096, 13, {{0, 10000, 14}}},
        // 64 KiB chunks; the short second one declares 16 again (above 32 KiB).
        {100000, 4096, 13, {{0, 65536, 16}, {65536, 34464, 16}}},
        // A short last chunk is declared by its own length.
        {70000, 4096, 13, {{0, 65536, 16}, {65536, 4464, 13}}},
        {2048, 512, 10, {{0, 2048, 11}}},
        {3 * 65536, 65536, 17, {{0, 65536, 16}, {65536, 65536, 16}, {131072, 65536, 16}}},
    };
    const Bytes efs = Pattern(400, 9);
    // The first block starts after all the headers: 20 + 30 + 16 + 400 + 42 = 508.
    const std::size_t first = 20 + 30 + 16 + efs.size() + 42;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const Bytes data = Pattern(c.length, 3);
        // Each case is built once in 1000-byte pieces and once in a single piece; the blocks must
        // come out the same either way.
        for (const std::size_t piece : {std::size_t{1000}, c.length}) {
            const Bytes got = Build(efs, data, c.cluster, piece);
            std::size_t at = first;
            for (const Block& b : c.blocks) {
                ASSERT_LE(at + 512 + b.c, got.size());
                // The block's first field is its payload length plus the 512-byte header.
                EXPECT_EQ(Le(got, at, 4), b.c + 512u);
                EXPECT_TRUE(std::equal(got.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                       got.begin() + static_cast<std::ptrdiff_t>(at + 16),
                                       Bytes{'G', 0, 'U', 0, 'R', 0, 'E', 0, 0, 0, 0, 0}.begin()));
                // p is the block's offset in the data, so the offsets run 0, 65536, 131072 for
                // three full chunks.
                EXPECT_EQ(Le(got, at + 16, 8), b.p);
                EXPECT_EQ(Le(got, at + 24, 4), 496u);
                EXPECT_EQ(Le(got, at + 28, 4), b.c);
                EXPECT_EQ(Le(got, at + 32, 4), b.c);
                EXPECT_EQ(Le(got, at + 36, 2), 0u);
                EXPECT_EQ(got[at + 38], b.shift);
                EXPECT_EQ(got[at + 39], b.shift);
                // This byte depends only on the cluster size; the cases give 13 for 4096, 10 for
                // 512 and 17 for 65536.
                EXPECT_EQ(got[at + 40], c.clusterShift);
                EXPECT_EQ(got[at + 41], 1);
                EXPECT_EQ(Le(got, at + 42, 2), 1u);
                EXPECT_EQ(Le(got, at + 44, 4), b.c);
                // Every header byte from +48 to +512 is zero.
                EXPECT_TRUE(std::all_of(got.begin() + static_cast<std::ptrdiff_t>(at + 48),
                                        got.begin() + static_cast<std::ptrdiff_t>(at + 512),
                                        [](std::uint8_t x) { return x == 0; }));
                // The payload is data[p, p + c) exactly as given, with no padding to the chunk
                // size.
                EXPECT_TRUE(std::equal(data.begin() + static_cast<std::ptrdiff_t>(b.p),
                                       data.begin() + static_cast<std::ptrdiff_t>(b.p + b.c),
                                       got.begin() + static_cast<std::ptrdiff_t>(at + 512)));
                at += 512 + b.c;
            }
            // The blocks end exactly at the end of the stream, with nothing after them.
            EXPECT_EQ(at, got.size());
        }
    }
}

// The sink holds 100 bytes, less than the 508 header bytes, so the writer fails while writing
// them.
TEST(EfsStream, ARefusingTargetEndsTheStreamAsFailed) {
    MemorySink small(100);
    EfsStreamWriter w(small, Pattern(400, 1), 5000, 4096);
    // The failure shows before any data, and Write and Finish then also report it.
    EXPECT_FALSE(w.Ok());
    const Bytes data = Pattern(5000, 2);
    EXPECT_FALSE(w.Write(data.data(), data.size()));
    EXPECT_FALSE(w.Finish());
}

// RestoreEncryptedFile returns kReadEncrypted in every case; it logs the workspace request only
// when EFS restore is on and no drive is set.
TEST(EfsRestore, EndsWithSevenAndAsksForAWorkspaceOnlyWhenTheFeatureIsOn) {
    Session s;
    LogCapture log;
    s.SetView(&log);
    OwnContext own(s);
    const struct {
        bool efs;
        const char* workspace;
        bool logged;
    } cases[] = {{false, "", false}, {true, "", true}, {true, "E:", false}};
    for (const auto& c : cases) {
        // The log is cleared each round so each case sees only its own lines.
        log.lines.clear();
        s.settings.efsRestore = c.efs;
        s.settings.efsWorkspaceDrive = c.workspace;
        EXPECT_EQ(RestoreEncryptedFile(own.ctx), kReadEncrypted);
        EXPECT_EQ(log.lines, c.logged
                                 ? std::vector<std::string>{"Please specify EFS recovery workspace drive in "
                                                            "\"Settings\" window"}
                                 : std::vector<std::string>{})
            << c.efs << c.workspace;
    }
}

// Cluster size of the synthetic volume, used for both run lengths and the data patterns.
constexpr std::uint32_t kCluster = 4096;

// A deleted file record with the given attributes after its name and times.
SynRecord Deleted(const std::u16string& name) {
    // A 1024-byte record given two timestamps and a file name.
    SynRecord r(1024, 0x00);
    r.Times(FileTimeAt(1), FileTimeAt(2)).FileName(5, name);
    return r;
}

struct Parsed {
    Bytes efs;
    Bytes data;
};

// The $EFS value and the data blocks' bytes of a stream (its layout is tested above).
Parsed Parse(const Bytes& s) {
    // Reads the same offsets as the fixture test's Parse without checking signatures or bounds.
    Parsed p;
    const std::size_t n = static_cast<std::size_t>(Le(s, 50, 4)) - 16;
    p.efs.assign(s.begin() + 66, s.begin() + static_cast<std::ptrdiff_t>(66 + n));
    for (std::size_t at = 66 + n + 42; at < s.size();) {
        const auto c = static_cast<std::size_t>(Le(s, at + 28, 4));
        p.data.insert(p.data.end(), s.begin() + static_cast<std::ptrdiff_t>(at + 512),
                      s.begin() + static_cast<std::ptrdiff_t>(at + 512 + c));
        at += 512 + c;
    }
    return p;
}

TEST(EfsReaders, TheDefaultScanListsEncryptedRecordsAndRecoveryKeepsTheirRawStream) {
    SyntheticNtfs syn(kCluster, 1024);
    // The cipher takes three clusters from `at`; the $EFS value at at + 5 takes two more, clear of
    // it.
    const std::int64_t at = syn.FirstFreeCluster() + 10;
    const Bytes cipher = Pattern(3 * kCluster, 5);
    const Bytes efsBig = Pattern(5000, 6);
    syn.Write(at, cipher);
    syn.Write(at + 5, efsBig);
    const Bytes efsSmall = Pattern(300, 7);
    const Bytes residentCipher = Pattern(200, 8);
    // Encrypted data and a resident $EFS: the usual form.
    syn.Set(20, Deleted(u"flagged.doc")
                    .NonResident(0x80, 0, 2, {{at, 3}}, 3 * kCluster, 10000, 0x4000)
                    .Resident(0x100, efsSmall, u"$EFS"));
    // Resident data that an $EFS alone marks encrypted; the $EFS non-resident.
    syn.Set(21, Deleted(u"resident.txt")
                    .Resident(0x80, residentCipher)
                    .NonResident(0x100, 0, 1, {{at + 5, 2}}, 2 * kCluster, 5000, 0, u"$EFS"));
    // Flagged encrypted but without key material.
    syn.Set(22, Deleted(u"nokeys.bin").NonResident(0x80, 0, 0, {{at, 1}}, kCluster, 4000, 0x4000));
    // A 0x100 stream of another name is no $EFS.
    syn.Set(23,
            Deleted(u"txf.txt").Resident(0x80, Pattern(50, 1)).Resident(0x100, Pattern(40, 2), u"$TXF_DATA"));
    // The $EFS value's run lies past the volume.
    syn.Set(24, Deleted(u"badkeys.doc")
                    .NonResident(0x80, 0, 0, {{at, 1}}, kCluster, 4000, 0x4000)
                    .NonResident(0x100, 0, 0, {{5000, 1}}, kCluster, 900, 0, u"$EFS"));
    SyntheticDrive d(syn.Build());
    Session& s = d.S();
    ASSERT_TRUE(NtfsDefaultScan(Ctx(s)));

    // nokeys.bin and badkeys.doc are listed as encrypted like the others, although they cannot be
    // restored.
    for (const char* name : {"flagged.doc", "resident.txt", "nokeys.bin", "badkeys.doc"}) {
        const FileInfo* f = d.Find(name);
        ASSERT_TRUE(f) << name;
        EXPECT_TRUE(f->Encrypted) << name;
        EXPECT_EQ(f->Condition, kConditionEncrypted) << name;
    }
    ASSERT_TRUE(d.Find("txf.txt"));
    // A 0x100 attribute named other than $EFS does not mark a file encrypted, and its condition
    // stays 100.
    EXPECT_FALSE(d.Find("txf.txt")->Encrypted);
    EXPECT_EQ(d.Find("txf.txt")->Condition, 100);

    // `recovery` separates a recovery read from a preview; the sink's bytes are handed back
    // through `out`.
    const auto read = [&](const char* name, bool recovery, Bytes& out) {
        MemorySink sink;
        const int r = ReadNtfsFileData(Ctx(s), *d.Find(name), sink, recovery);
        out = sink.Take();
        return r;
    };
    Bytes out;
    // "efs" off: the restore's answer, nothing written.
    EXPECT_EQ(read("flagged.doc", true, out), kReadEncrypted);
    EXPECT_TRUE(out.empty());

    s.settings.efsRestore = true;
    d.log.lines.clear();
    EXPECT_EQ(read("flagged.doc", false, out), kReadEncrypted); // a preview shows none of it
    EXPECT_TRUE(out.empty());
    // Nothing is logged for a preview, not even the workspace request.
    EXPECT_TRUE(d.log.lines.empty());

    // With EFS restore on, a recovery read saves the raw stream and asks for the workspace drive.
    ASSERT_EQ(read("flagged.doc", true, out), kReadEfsRawSaved);
    EXPECT_TRUE(d.Logged("Please specify EFS recovery workspace drive"));
    Parsed p = Parse(out);
    EXPECT_EQ(p.efs, efsSmall);
    // The data is all three allocated clusters, 12288 bytes, not the file's 10,000-byte length.
    EXPECT_EQ(p.data, cipher); // the three clusters holding 10,000 bytes, as on disk
    // The first block's cluster-shift byte: 66 + value + 42 is the first block, +40 the field, 13
    // for 4096-byte clusters as in the layout test.
    EXPECT_EQ(out[66 + efsSmall.size() + 42 + 40], 13);

    ASSERT_EQ(read("resident.txt", true, out), kReadEfsRawSaved);
    p = Parse(out);
    // A non-resident $EFS value is cut to its 5000-byte size from the two clusters it occupies.
    EXPECT_EQ(p.efs, Bytes(efsBig.begin(), efsBig.begin() + 5000));
    // Resident encrypted data becomes the stream's data as it stands.
    EXPECT_EQ(p.data, residentCipher);

    // Flagged encrypted with no $EFS: the plain refusal and no output.
    EXPECT_EQ(read("nokeys.bin", true, out), kReadEncrypted);
    EXPECT_TRUE(out.empty());
    // A $EFS whose run lies past the volume makes the record broken rather than encrypted.
    EXPECT_EQ(read("badkeys.doc", true, out), kReadRecordBroken);
    EXPECT_TRUE(out.empty());
}

} // namespace
} // namespace dorvane::test
