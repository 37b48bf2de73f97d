// Encrypted files on a real volume (ntfs_efs: made by ntfs-3g's raw EFS access): listed as
// encrypted by the Default scan and the cluster scan, refused as the restore says with
// "efs" off, and kept as NAME.efsraw streams with "efs" on, whose key material and
// ciphertext are the bytes on disk.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "app/Analysers.h"
#include "app/Recovery.h"
#include "base/MessageIds.h"
#include "base/ReadResult.h"
#include "clusterscan/ClusterScan.h"
#include "fat/FatTestImage.h"
#include "ntfs/NtfsDefaultScan.h"

#include "support/NoPrompts.h"
#include "support/TestContext.h"

namespace dorvane::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Fixture name passed to both FatTestImage::Load and LoadManifest, so the manifest rows describe
// the same volume that is scanned.
constexpr const char* kImage = "ntfs_efs";

// Hex SHA-256 of a byte vector, in the form the manifest's sha256 and *-sha256 tags are compared
// against.
std::string Sha(const Bytes& b) {
    return Sha256Hex(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

// Whole file as bytes; a file that cannot be opened gives an empty vector, which Parse then
// rejects as too short.
Bytes ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Little-endian unsigned value of `width` bytes at `at`, built from the highest byte down
// (0x34,0x12 with width 2 gives 0x1234); b.at throws past the end.
std::uint64_t Le(const Bytes& b, std::size_t at, int width) {
    std::uint64_t v = 0;
    for (int i = width; i-- > 0;)
        v = v << 8 | b.at(at + static_cast<std::size_t>(i));
    return v;
}

// Parse's result; on any layout mismatch efs and data are empty and wellFormed is false.
struct Stream {
    Bytes efs;
    Bytes data;
    bool wellFormed = true;
};

// Reads a raw stream back: the headers' signatures, the $EFS value, and the data blocks,
// which must follow one another from offset 0.
Stream Parse(const Bytes& s) {
    Stream p;
    // Compares `text` as UTF-16LE at `at`, two bytes per character, against the stream.
    const auto sig = [&](std::size_t at, const char* text) {
        for (std::size_t i = 0; text[i]; ++i)
            if (Le(s, at + 2 * i, 2) != static_cast<unsigned char>(text[i])) return false;
        return true;
    };
    // 66 is the 20-byte header, the 30-byte stream header and the 16-byte $EFS data header; "ROBS"
    // sits at 4 in the first and "GURE" at 4 in the third (54 = 50 + 4).
    if (s.size() < 66 || !sig(4, "ROBS") || !sig(54, "GURE")) return {{}, {}, false};
    // The length at 50 counts the 16-byte $EFS header with its value, so 21 there means a 5-byte
    // value.
    const std::size_t n = static_cast<std::size_t>(Le(s, 50, 4)) - 16;
    p.efs.assign(s.begin() + 66, s.begin() + static_cast<std::ptrdiff_t>(66 + n));
    // The 42-byte data stream header follows the $EFS value, with "NTFS" at +4 and "::$DATA" at
    // +28.
    std::size_t at = 66 + n;
    if (!sig(at + 4, "NTFS") || !sig(at + 28, "::$DATA")) return {{}, {}, false};
    for (at += 42; at < s.size();) {
        // Each block is a 512-byte header holding its payload length at +28, then that many bytes.
        const auto c = static_cast<std::size_t>(Le(s, at + 28, 4));
        // The offset at +16 must equal the bytes gathered so far, so blocks are contiguous from 0;
        // a block running past the end also fails.
        if (!sig(at + 4, "GURE") || Le(s, at + 16, 8) != p.data.size() || at + 512 + c > s.size())
            return {{}, {}, false};
        p.data.insert(p.data.end(), s.begin() + static_cast<std::ptrdiff_t>(at + 512),
                      s.begin() + static_cast<std::ptrdiff_t>(at + 512 + c));
        at += 512 + c;
    }
    return p;
}

// First manifest row with that path, or a default row when none matches.
ManifestRow FindRow(const std::string& path) {
    for (const ManifestRow& row : LoadManifest(kImage))
        if (row.path == path) return row;
    return {};
}

// Encrypted manifest rows; live ones only when liveToo, since only the cluster scan lists live
// files.
std::vector<ManifestRow> Encrypted(bool liveToo) {
    std::vector<ManifestRow> out;
    for (const ManifestRow& row : LoadManifest(kImage))
        if (row.Has("encrypted") && (liveToo || row.state == "deleted")) out.push_back(row);
    return out;
}

// Sorted relative paths of every regular file under root, so they can be compared with a sorted
// expectation.
std::vector<std::string> Files(const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

// Runs each test once per scan: false is the Default scan, true the cluster scan.
class EfsFixture : public ::testing::TestWithParam<bool> { // true: the cluster scan
  protected:
    Session& Scan() {
        // A missing fixture is a non-fatal failure; the test goes on and its later expectations
        // fail.
        if (!image_.Load(kImage)) ADD_FAILURE() << "fixture " << kImage << " missing";
        Session& s = image_.Open();
        const bool deep = GetParam();
        s.settings.detectExistingFiles = true;
        s.settings.deepScanTune = 0;
        if (deep)
            EXPECT_EQ(ClusterScan(Ctx(s), kNtfsDeepScan), 1);
        else
            EXPECT_EQ(NtfsDefaultScan(Ctx(s)), 1);
        // Returns the session the image owns, so the catalogue outlives this call.
        return s;
    }
    // Checks the encrypted files (and notes.txt, a plain deleted file) and recovers them.
    RecoveryCounters Recover(Session& s, const fs::path& out) {
        // One plain deleted file is recovered alongside the encrypted ones, so Written is expected
        // to be exactly 1.
        std::vector<std::string> wanted = {"/Private/notes.txt"};
        for (const ManifestRow& row : Encrypted(GetParam()))
            wanted.push_back(row.path);
        for (std::size_t i = 0; i < s.catalogue.Count(); ++i) {
            FileInfo& f = s.catalogue.At(i);
            // Every catalogue entry is set, so only the wanted paths are selected and nothing else
            // is recovered.
            f.Selected = std::count(wanted.begin(), wanted.end(), ManifestPath(f)) ? 1 : 0;
        }
        s.settings.targetFolder = out.string();
        // Without folder structure each file lands directly under out by its basename, which the
        // tests build paths from.
        s.settings.keepFolderStructure = false;
        const DataReaders readers = DefaultReaders();
        NoPrompts prompts;
        Recovery run(s, readers, prompts, RecoveryOptions{0});
        run.RecoverChecked();
        return run.Counters();
    }
    // Counts log lines equal to `line` exactly, not lines that merely contain it.
    std::size_t Logged(const std::string& line) const {
        return static_cast<std::size_t>(std::count(image_.log.lines.begin(), image_.log.lines.end(), line));
    }
    FatTestImage image_;
};

TEST_P(EfsFixture, EncryptedFilesAreListedAsEncrypted) {
    Session& s = Scan();
    int encrypted = 0;
    for (const ManifestRow& row : LoadManifest(kImage)) {
        const FileInfo* f = FindRecord(s, row.path);
        // The Default scan lists deleted files only.
        if (row.state == "live" && !GetParam()) {
            EXPECT_FALSE(f) << row.path;
            continue;
        }
        ASSERT_TRUE(f) << row.path;
        EXPECT_EQ(f->Size, row.size) << row.path;
        EXPECT_EQ(f->Encrypted, row.Has("encrypted")) << row.path;
        if (!row.Has("encrypted")) continue;
        EXPECT_EQ(f->Condition, kConditionEncrypted) << row.path;
        EXPECT_EQ(s.texts.Msg(msg::ConditionEncrypted), "Encrypted");
        ++encrypted;
    }
    // The manifest holds four encrypted files; the Default scan sees the two deleted ones.
    EXPECT_EQ(encrypted, GetParam() ? 4 : 2);
}

TEST_P(EfsFixture, WithEfsOffEncryptedFilesEndAsTheRestoreSaysAndNothingOfThemIsWritten) {
    Session& s = Scan();
    TempDir out;
    const RecoveryCounters c = Recover(s, out.path());
    const auto rows = Encrypted(GetParam());
    // Only notes.txt is written; each encrypted file counts as failed and none as a raw stream.
    EXPECT_EQ(c.Written, 1);
    EXPECT_EQ(c.Failed, static_cast<std::int64_t>(rows.size()));
    EXPECT_EQ(c.RawStreams, 0);
    for (const ManifestRow& row : rows) {
        const fs::path file = out.path() / Basename(row.path);
        // The refusal is logged once per file, naming the path it would have had.
        EXPECT_EQ(Logged("Cannot restore encrypted file: " + file.string()), 1u) << row.path;
        // Nothing of it is written, so no file is left, under its name or as .partial.
        EXPECT_FALSE(fs::exists(file) || fs::exists(file.string() + ".partial")) << row.path;
    }
    // With EFS restore off the workspace drive is never asked for.
    EXPECT_EQ(Logged("Please specify EFS recovery workspace drive in \"Settings\" window"), 0u);
    // The plain file still comes out intact next to the refused ones.
    EXPECT_EQ(FileSha256Hex(out.path() / "notes.txt"), FindRow("/Private/notes.txt").sha256);
}

TEST_P(EfsFixture, WithEfsOnEachEncryptedFileBecomesARawStreamOfTheBytesOnDisk) {
    Session& s = Scan();
    s.settings.efsRestore = true; // no workspace drive: the restore says so, once per file
    TempDir out;
    const RecoveryCounters c = Recover(s, out.path());
    const auto rows = Encrypted(GetParam());
    // With EFS restore on, the encrypted files count as raw streams, not as written or failed.
    EXPECT_EQ(c.Written, 1);
    EXPECT_EQ(c.Failed, 0);
    EXPECT_EQ(c.RawStreams, static_cast<std::int64_t>(rows.size()));
    // One workspace message is logged per encrypted file.
    EXPECT_EQ(Logged("Please specify EFS recovery workspace drive in \"Settings\" window"), rows.size());

    std::vector<std::string> expected = {"notes.txt"};
    for (const ManifestRow& row : rows) {
        SCOPED_TRACE(row.path);
        // Each raw stream is stored as the basename plus ".efsraw".
        const std::string name = Basename(row.path) + ".efsraw";
        expected.push_back(name);
        const fs::path file = out.path() / name;
        EXPECT_EQ(
            Logged("Encrypted file saved as its raw EFS stream, for its owner to import: " + file.string()),
            1u);
        const Stream st = Parse(ReadAll(file));
        ASSERT_TRUE(st.wellFormed);
        // The $EFS value's size and hash must match the manifest's tags for that file.
        EXPECT_EQ(std::to_string(st.efs.size()), row.Tag("efs-size"));
        EXPECT_EQ(Sha(st.efs), row.Tag("efs-sha256"));
        // The data is compared in 4096-byte clusters, so the stream carries whole clusters.
        EXPECT_EQ(std::to_string(st.data.size() / 4096), row.Tag("clusters"));
        EXPECT_EQ(Sha(st.data), row.Tag("clusters-sha256"));
        // The manifest's content hash covers only the first Size bytes of the stream data, so the
        // cluster slack past the file's length is excluded.
        EXPECT_EQ(Sha(Bytes(st.data.begin(), st.data.begin() + row.size)), row.sha256);
    }
    std::sort(expected.begin(), expected.end());
    // The folder holds exactly notes.txt and one .efsraw per encrypted file.
    EXPECT_EQ(Files(out.path()), expected); // nothing else is written
}

// Names the two instances DefaultScan and ClusterScan after their parameter.
INSTANTIATE_TEST_SUITE_P(Scans, EfsFixture, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "ClusterScan" : "DefaultScan"; });

} // namespace
} // namespace dorvane::test
