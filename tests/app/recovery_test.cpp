// Recovery runs through a stand-in reader that writes known bytes, so what lands in the
// target folder can be checked byte for byte.

#include "app/Recovery.h"
#include "app/SameDisk.h"
#include "app/Session.h"
#include "base/MessageIds.h"
#include "base/Sha256.h"
#include "engine/DataReaders.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

// The test reader is registered under this source id, so a record added with the default source is
// read by it. A source with no registered reader, such as 9, is unsupported.
constexpr std::uint8_t kStandIn = kSourceNtfs;
// In seconds, and passed to every Recovery through RecoveryOptions.
constexpr long kUtcOffset = 3600; // fixed, so time tests do not depend on the machine

// Reads in binary mode so that the bytes compare exactly with Content.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What the stand-in reader writes for a record: its name repeated up to its size.
std::string Content(const FileInfo& r, std::int64_t size) {
    // Example: name "a.txt" and size 7 give "a.txta.". An empty name gives a run of 'x'.
    std::string s;
    for (std::int64_t i = 0; i < size; ++i)
        s.push_back(r.Name.empty() ? 'x' : r.Name[i % r.Name.size()]);
    return s;
}

class View final : public ScanView {
  public:
    // Every line is kept in order; error lines and lines meant for a message box are also
    // collected separately, so tests can check both the sequence and the kind.
    void LogLine(const std::string& text, LogKind kind, bool box) override {
        lines.push_back(text);
        if (kind == LogKind::Error) errors.push_back(text);
        if (box) boxes.push_back(text);
    }
    void LogStatus(const std::string&) override {}
    void SetProgress(int percent) override { progress.push_back(percent); }
    std::vector<std::string> lines, errors, boxes;
    std::vector<int> progress;
};

class Prompts final : public RecoveryPrompts {
  public:
    bool AskYesNo(const std::string& text, const std::string& caption, PromptIcon) override {
        // Text and caption are joined with "|" so that one string comparison checks both.
        asked.push_back(text + "|" + caption);
        return answer;
    }
    void Warn(const std::string& text, const std::string& caption) override {
        warned.push_back(text + "|" + caption);
    }
    void ShowProgressPanel(bool shown) override { panel.push_back(shown); }
    // Collects the catalogue positions the run reports as changed, such as records that get
    // unchecked.
    void RecordChanged(std::size_t pos) override { changed.push_back(pos); }
    bool answer = false;
    std::vector<std::string> asked, warned;
    std::vector<bool> panel;
    std::vector<std::size_t> changed;
};

class RecoveryTest : public ::testing::Test {
  protected:
    // Each test gets one drive, 'd', whose device is a file in the temp folder, a target "out"
    // that does not exist yet, and both folder structure and timestamp restore switched on.
    RecoveryTest() {
        session.SetView(&view);
        DriveInfo d;
        d.Letter = 'd';
        d.DeviceName = (tmp.path() / "volume.img").string();
        std::ofstream(d.DeviceName).put('\0');
        // Growing the file to 4 GiB gives the readers a volume length larger than any file here.
        // The file stays sparse, so little disk is used.
        fs::resize_file(d.DeviceName, std::uintmax_t{1} << 32); // sparse: room for any test file
        session.drives.push_back(d);
        session.settings.targetFolder = (tmp.path() / "out").string();
        session.settings.keepFolderStructure = true;
        session.settings.restoreTimestamps = true;
        // Checks that the context's drive matches the record and that the call is a recovery, then
        // either defers to the test's hook or writes Content for the record's full size.
        readers.Register(kStandIn,
                         [this](ScanContext& ctx, const FileInfo& r, DataSink& sink, bool recovery) {
                             EXPECT_TRUE(recovery);
                             EXPECT_EQ(ctx.driveIndex, r.DriveIndex);
                             // Any number, also one no reader should give.
                             if (hook) return static_cast<ReadResult>(hook(r, sink));
                             const std::string data = Content(r, r.Size);
                             // A refused write becomes kReadWriteFailed, which is how a reader
                             // reports a sink failure.
                             return sink.Write(data.data(), data.size()) ? kReadOk : kReadWriteFailed;
                         });
    }

    FileInfo& Add(const std::string& name, const std::string& folder, std::int64_t size, bool checked = true,
                  std::uint8_t source = kStandIn) {
        // Records go to drive 0 under letter 'd'. Fields are filled between AddFoundFile and
        // CommitFoundFile, so the committed record is the finished one.
        FileInfo& r = session.catalogue.AddFoundFile(0, 'd');
        r.Name = name;
        r.Source = source;
        r.Size = size;
        // The date is a day count, with .5 meaning noon.
        r.Modified = 40000.5; // 2009-07-06 12:00 local
        if (!folder.empty()) r.Folder = session.catalogue.InternFolder(folder);
        r.Selected = checked ? 1 : 0;
        session.catalogue.CommitFoundFile();
        // The catalogue's selected-bytes total is kept in step by hand, because the tests compare
        // it after a run.
        if (checked) session.catalogue.SetSelectedBytes(session.catalogue.SelectedBytes() + size);
        return r;
    }

    // Each call builds a new Recovery over the same session, readers and prompts.
    Recovery Run() { return Recovery(session, readers, prompts, RecoveryOptions{kUtcOffset}); }
    fs::path Out() const { return tmp.path() / "out"; }

    test::TempDir tmp;
    View view;
    Prompts prompts;
    Session session;
    DataReaders readers;
    std::function<int(const FileInfo&, DataSink&)> hook;
};

TEST_F(RecoveryTest, TakenNamesGiveTheFirstFreeNumber) {
    struct Case {
        std::vector<std::string> existing;
        std::string name, expected;
    };
    const Case cases[] = {
        {{"a.txt", "a(1).txt"}, "a.txt", "a(2).txt"},
        {{"README"}, "README", "README(1)"},
        {{"archive.tar.gz"}, "archive.tar.gz", "archive.tar(1).gz"},
        {{}, "new.doc", "new.doc"},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty target holding only its pre-existing files.
        fs::remove_all(Out());
        fs::create_directories(Out());
        for (const auto& e : c.existing)
            std::ofstream(Out() / e) << "keep";
        Recovery run = Run();
        // Size 5 keeps the content short; Content repeats the name to fill it.
        FileInfo& r = Add(c.name, "D:\\", 5);
        // The second argument is the keep-folder-structure switch; "D:\" adds no folder either
        // way.
        EXPECT_EQ(run.RecoverOne(r, true), kReadOk) << c.name;
        EXPECT_EQ(run.LastOutputPath(), (Out() / c.expected).string());
        EXPECT_EQ(ReadFile(Out() / c.expected), Content(r, 5));
        for (const auto& e : c.existing)
            EXPECT_EQ(ReadFile(Out() / e), "keep") << e;
    }
}

TEST_F(RecoveryTest, ManyEqualNamesInOneRunStayDistinct) {
    for (int i = 0; i < 50; ++i)
        Add("Thumbs.db", "D:\\", 3);
    // All 50 records share one folder and one name. They become Thumbs.db and Thumbs(1).db to
    // Thumbs(49).db, which is exactly 50 entries.
    Run().RecoverChecked();
    EXPECT_TRUE(fs::exists(Out() / "Thumbs.db"));
    EXPECT_TRUE(fs::exists(Out() / "Thumbs(49).db"));
    EXPECT_EQ(std::distance(fs::directory_iterator(Out()), fs::directory_iterator()), 50);
}

TEST_F(RecoveryTest, FolderStructureFollowsKfs) {
    struct Case {
        const char* folder;
        bool kfs;
        const char* expected;
    };
    const Case cases[] = {
        {"D:\\Photos\\2009\\", true, "Photos/2009/p.jpg"},
        {"D:\\Photos\\2009\\", false, "p.jpg"},
        {"D:\\", true, "p.jpg"},
        {"", true, "p.jpg"}, // carved files have no folder
        {"D:\\Photos\\2009", true, "Photos/2009/p.jpg"},
    };
    // Removing Out() each time makes sure each expected path is freshly created rather than left
    // over.
    for (const Case& c : cases) {
        fs::remove_all(Out());
        Recovery run = Run();
        FileInfo& r = Add("p.jpg", c.folder, 4);
        // The second argument turns the folder structure on or off. When it is off, the catalogue
        // folder is ignored.
        ASSERT_EQ(run.RecoverOne(r, c.kfs), kReadOk) << c.folder;
        EXPECT_EQ(run.LastOutputPath(), (Out() / c.expected).string()) << c.folder << " kfs " << c.kfs;
        EXPECT_TRUE(fs::is_regular_file(Out() / c.expected));
    }
}

// Every regular file and folder below root, as relative paths.
std::vector<std::string> Tree(const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.push_back(fs::relative(e.path(), root).string() + (e.is_symlink() ? "@" : ""));
    // Sorted so that ElementsAre comparisons do not depend on directory order.
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(RecoveryTest, HostileNamesStayInsideTheTarget) {
    fs::create_directories(tmp.path() / "etc");
    const std::string longStem(300, 'n');
    const std::string nul("a\0b.txt", 7);
    // "D:\..\..\" gives the folders "__/__", and "." becomes "_", hence "__/__/_".
    Add(".", "D:\\..\\..\\", 1);
    // Inside a name, ".." is only text; the slashes become "_", giving ".._.._etc_x".
    Add("../../etc/x", "D:\\", 1);
    // The components "..", "a/../.." give "__/a_.._..", and the name "a/b" gives "a_b".
    Add("a/b", "D:\\..\\a/../..\\", 1);
    // The 300-byte folder is cut to 255 bytes. The file keeps ".jpg" with a 251-byte stem, as in
    // SafeName.
    Add(longStem + ".jpg", "D:\\" + longStem + "\\", 1);
    Add(nul, "D:\\", 1);
    Add("x", "D:\\.\\\\..\\", 1);
    // By the time ".." would become "__" in the target root, that name is already a folder, so
    // numbering gives "__(1)".
    Add("..", "D:\\", 1); // "__" is a folder by now
    Run().RecoverChecked();

    // Nothing appeared beside the target, and everything stayed below it.
    for (const auto& p : Tree(tmp.path()))
        EXPECT_TRUE(p == "etc" || p == "volume.img" || p.rfind("out", 0) == 0) << p;
    EXPECT_TRUE(fs::is_empty(tmp.path() / "etc"));

    const std::string longFolder(255, 'n');
    const std::string longName = std::string(251, 'n') + ".jpg";
    EXPECT_THAT(Tree(Out()), UnorderedElementsAre("__", "__/__", "__/__/_", ".._.._etc_x", "__/a_.._..",
                                                  "__/a_.._../a_b", longFolder, longFolder + "/" + longName,
                                                  "a_b.txt", "_", "_/__", "_/__/x", "__(1)"));
    for (const auto& line : view.lines)
        EXPECT_THAT(line, ::testing::Not(HasSubstr("Error"))) << line;
}

TEST_F(RecoveryTest, LinksBelowTheTargetAreNeverFollowed) {
    fs::create_directories(Out());
    fs::create_directories(tmp.path() / "elsewhere");
    std::ofstream(tmp.path() / "elsewhere" / "a.txt") << "outside";
    // Out()/Photos is a link to a folder outside the target, and Out()/a.txt is a link to a file
    // outside it.
    fs::create_directory_symlink(tmp.path() / "elsewhere", Out() / "Photos");
    fs::create_symlink(tmp.path() / "elsewhere" / "a.txt", Out() / "a.txt");

    Recovery run = Run();
    // A linked folder is refused rather than entered, so creation fails with its own code.
    EXPECT_EQ(run.RecoverOne(Add("p.jpg", "D:\\Photos\\", 1), true), kReadCreateFailed);
    EXPECT_THAT(view.lines.back(), HasSubstr("Error: " + (Out() / "Photos").string() + ": "));
    EXPECT_EQ(run.RecoverOne(Add("a.txt", "D:\\", 3), true), kReadOk);
    // A link in the way counts as a taken name: the file is written as a(1).txt and the link's
    // target is left alone.
    EXPECT_EQ(run.LastOutputPath(), (Out() / "a(1).txt").string());
    EXPECT_THAT(Tree(tmp.path() / "elsewhere"), ElementsAre("a.txt"));
    EXPECT_EQ(ReadFile(tmp.path() / "elsewhere" / "a.txt"), "outside");
}

TEST_F(RecoveryTest, EveryResultCodeLogsItsLine) {
    const std::string path = (Out() / "f.bin").string();
    // 4 does not appear because a reader never returns it; creation failures yield it (see
    // CreationErrorGivesCode4AndNoReaderRuns). 99 is not a known code and gets the plain
    // read-error line, like 6.
    const std::pair<int, std::string> cases[] = {
        {0, "Restored successfully: " + path},
        {1, "Process interrupted: " + path},
        {2, "Cannot load MFT"},
        {3, "Unable to write to \"" + path + "\". Disk full?"},
        {5, "Error: Unsupported File System"},
        {6, "Error: Read Error: " + path},
        {7, "Cannot restore encrypted file: " + path},
        {8, "Disk open error"},
        {9, "File record not found: " + path},
        {10, "File data not found: " + path},
        {11, "File record broken: " + path},
        {12, "The compressed file is corrupted: " + path},
        {13, "Cannot load ntdll module"},
        {14, "File decompression is not supported: " + path},
        {15, "Corrupted file: " + path},
        {99, "Error: Read Error: " + path},
    };
    // Keeps timestamp handling out of the log lines these cases compare.
    session.settings.restoreTimestamps = false;
    for (const auto& [code, line] : cases) {
        fs::remove_all(Out());
        // The hook returns the case's code without writing, so every output file is empty.
        hook = [code = code](const FileInfo&, DataSink&) { return code; };
        Recovery run = Run();
        // Size 0 means a successful file is empty yet still exists, which separates "kept" from
        // "removed" in the next checks.
        EXPECT_EQ(run.RecoverOne(Add("f.bin", "D:\\", 0), true), code);
        EXPECT_EQ(view.lines.back(), line);
        // A failed file that holds no byte is not left behind, under any name.
        EXPECT_EQ(fs::exists(path), code == 0) << code;
        EXPECT_EQ(std::distance(fs::directory_iterator(Out()), fs::directory_iterator()), code == 0 ? 1 : 0);
        // Every file that did not come back is an error (a stop a warning): a quiet log keeps it.
        EXPECT_EQ(view.errors.empty() || view.errors.back() != line, code == 0 || code == 1) << code;
    }
    // Of all the codes, only the MFT failure also goes to a message box.
    EXPECT_THAT(view.boxes, ElementsAre("Cannot load MFT"));
}

TEST_F(RecoveryTest, UnknownSourceAndVanishedDrive) {
    Recovery run = Run();
    // Source 9 has no registered reader.
    EXPECT_EQ(run.RecoverOne(Add("u.bin", "D:\\", 1, true, 9), true), kReadUnsupported);
    EXPECT_EQ(view.lines.back(), "Error: Unsupported File System");
    FileInfo& gone = Add("g.bin", "D:\\", 1);
    // Only drive index 0 exists, so 255 names no drive.
    gone.DriveIndex = 255;
    EXPECT_EQ(run.RecoverOne(gone, true), kReadDiskOpen);
    // An exception from the reader is caught and counted as a volume error instead of ending the
    // run.
    hook = [](const FileInfo&, DataSink&) -> int { throw std::runtime_error("reader bug"); };
    EXPECT_EQ(run.RecoverOne(Add("t.bin", "D:\\", 1), true), kReadVolumeError);
    // The reader's failure keeps its text, then the outcome line.
    EXPECT_THAT(view.errors, Contains("Error: reader bug"));
    EXPECT_EQ(view.lines.back(), "Error: Read Error: " + (Out() / "t.bin").string());
}

TEST_F(RecoveryTest, CreationErrorGivesCode4AndNoReaderRuns) {
    fs::create_directories(Out());
    // A regular file named Docs stands where the record's folder should be created.
    std::ofstream(Out() / "Docs") << "a file where a folder is wanted";
    bool ran = false;
    hook = [&](const FileInfo&, DataSink&) {
        ran = true;
        return 0;
    };
    Recovery run = Run();
    EXPECT_EQ(run.RecoverOne(Add("d.txt", "D:\\Docs\\", 1), true), kReadCreateFailed);
    // The failure is found before any output file exists, so the reader is never called.
    EXPECT_FALSE(ran);
    // The line ends with the system's text and number for ENOTDIR.
    EXPECT_EQ(view.lines.back(), "Error: " + (Out() / "Docs").string() + ": Not a directory (20)");
}

// The target file system "fills up" at 1 MiB: the process file-size limit makes writes
// beyond it fail just as a full disk does.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
        // test process. The old handler is kept so the destructor can restore it.
        old_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lim = saved_;
        // Only the soft limit changes. The hard limit stays as it was, so the destructor can raise
        // the soft one back.
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        // The limit is restored before the signal handler, the reverse of the constructor's order.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_);
    }

  private:
    rlimit saved_{};
    void (*old_)(int);
};

TEST_F(RecoveryTest, DiskFullKeepsThePartialFileAndGoesOn) {
    constexpr std::int64_t kLimit = 1 << 20;
    // 3 MiB and 2 MiB both pass the 1 MiB per-file limit; 100 bytes do not.
    Add("big.bin", "D:\\", 3 * kLimit);
    FileInfo& careless = Add("careless.bin", "D:\\", 2 * kLimit);
    Add("small.txt", "D:\\", 100);
    hook = [&](const FileInfo& r, DataSink& sink) {
        const std::string data = Content(r, r.Size);
        // careless.bin ignores the failed write, as a buggy reader might.
        for (std::size_t at = 0; at < data.size(); at += 4096)
            if (!sink.Write(data.data() + at, std::min<std::size_t>(4096, data.size() - at)) &&
                &r != &careless)
                return kReadWriteFailed;
        return kReadOk;
    };
    {
        FileSizeLimit limit(kLimit);
        // The limit applies only inside this scope and is lifted before the files are inspected.
        Run().RecoverChecked();
    }
    // What did reach the disk stays, under a name that says it is not the whole file.
    EXPECT_FALSE(fs::exists(Out() / "big.bin"));
    // Exactly the first 1 MiB reached the disk, and the partial file holds exactly those bytes.
    EXPECT_EQ(fs::file_size(Out() / "big.bin.partial"), kLimit);
    EXPECT_EQ(ReadFile(Out() / "big.bin.partial"), Content(session.catalogue.At(0), kLimit));
    // A reader that ignores the refusal still has its file reported as a write failure.
    EXPECT_EQ(fs::file_size(Out() / "careless.bin.partial"), kLimit);
    EXPECT_EQ(ReadFile(Out() / "small.txt"), Content(session.catalogue.At(2), 100));
    EXPECT_THAT(view.lines,
                Contains("Unable to write to \"" + (Out() / "big.bin.partial").string() + "\". Disk full?"));
    EXPECT_THAT(view.lines, Contains("Unable to write to \"" + (Out() / "careless.bin.partial").string() +
                                     "\". Disk full?"));
    EXPECT_THAT(view.lines, Contains("Restored successfully: " + (Out() / "small.txt").string()));
    // The run goes on after failures; small.txt is written, and the run ends with its closing
    // line.
    EXPECT_EQ(view.lines.back(), "End undelete");
}

// A size no volume of that length could hold is damage: the reader is cut off at the
// volume's length, the file is marked partial and counted as failed.
TEST_F(RecoveryTest, NoFileGrowsPastTheVolumeItCameFrom) {
    // Shrinking the image makes a 10000-byte record impossible on a 4096-byte volume.
    fs::resize_file(session.drives[0].DeviceName, 4096);
    Add("huge.bin", "D:\\", 10000);
    Add("fits.bin", "D:\\", 4000);
    auto run = Run();
    run.RecoverChecked();
    // Written and Failed count files; huge.bin fails and fits.bin succeeds.
    EXPECT_EQ(run.Counters().Written, 1);
    EXPECT_EQ(run.Counters().Failed, 1);
    EXPECT_FALSE(fs::exists(Out() / "huge.bin"));
    EXPECT_LE(fs::file_size(Out() / "huge.bin.partial"), 4096u);
    EXPECT_EQ(ReadFile(Out() / "fits.bin"), Content(session.catalogue.At(1), 4000));
    EXPECT_THAT(view.lines, Contains("Error: Read Error: " + (Out() / "huge.bin.partial").string()));
}

// A stop or undecodable data leaves no file; a read error keeps what was read as a
// partial file. While it is written, a file never has its own name, so a run that is
// killed leaves none under a real name either.
TEST_F(RecoveryTest, StoppedAndUndecodableFilesAreRemovedReadErrorsKeptPartial) {
    Add("stopped.bin", "D:\\", 100);
    Add("garbled.bin", "D:\\", 100);
    Add("unreadable.bin", "D:\\", 100);
    std::vector<std::string> whileWritten;
    hook = [&](const FileInfo& r, DataSink& sink) {
        // Writes 10 bytes, then lists the target while the file is still open, to see the name it
        // has during writing.
        EXPECT_TRUE(sink.Write("half of it", 10));
        for (const auto& e : fs::directory_iterator(Out()))
            whileWritten.push_back(e.path().filename().string());
        // Each name gets its own outcome: stop, undecodable compressed data, or read error.
        if (r.Name == "stopped.bin") return int{kReadStopped};
        return r.Name == "garbled.bin" ? int{kReadCompressedCorrupt} : int{kReadVolumeError};
    };
    auto run = Run();
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NE(run.RecoverOne(session.catalogue.At(i), true), kReadOk);
    // During writing, each file exists only under its ".partial" name. The stopped and garbled
    // files were removed before the next one started, so each listing shows a single entry.
    EXPECT_THAT(whileWritten,
                ElementsAre("stopped.bin.partial", "garbled.bin.partial", "unreadable.bin.partial"));
    // Only the read error keeps its 10 bytes, still under the ".partial" name.
    EXPECT_THAT(Tree(Out()), ElementsAre("unreadable.bin.partial"));
    EXPECT_EQ(ReadFile(Out() / "unreadable.bin.partial"), "half of it");
}

// A report hears every record with the hash of what its output file holds in the end:
// the whole file, what a partial one kept, no file for a stopped one, and no hash where
// a write failed part-way (what reached the disk is not known); the bytes are those on disk.
TEST_F(RecoveryTest, ReportedHashesAreOfTheBytesLeftOnDisk) {
    constexpr std::int64_t kLimit = 1 << 16;
    Add("whole.txt", "D:\\", 100);
    Add("stopped.bin", "D:\\", 100);
    Add("unreadable.bin", "D:\\", 100);
    // At 128 KiB this record passes the 64 KiB limit, so its write fails part-way.
    Add("too big.bin", "D:\\", 2 * kLimit);
    hook = [&](const FileInfo& r, DataSink& sink) -> int {
        if (r.Name == "whole.txt" || r.Name == "too big.bin") {
            const std::string data = Content(r, r.Size);
            return sink.Write(data.data(), data.size()) ? kReadOk : kReadWriteFailed;
        }
        EXPECT_TRUE(sink.Write("half of it", 10));
        return r.Name == "stopped.bin" ? kReadStopped : kReadVolumeError;
    };
    std::vector<RecoveredFile> heard;
    RecoveryOptions options{kUtcOffset};
    // Called once per checked record, in catalogue order, whatever the outcome.
    options.onRecovered = [&](const RecoveredFile& f) { heard.push_back(f); };
    {
        FileSizeLimit limit(kLimit);
        Recovery(session, readers, prompts, options).RecoverChecked();
    }
    ASSERT_EQ(heard.size(), 4u);
    const struct {
        int code;
        std::string path, bytes;
        bool hashed;
    } want[] = {
        {kReadOk, "whole.txt", Content(session.catalogue.At(0), 100), true},
        {kReadStopped, "", "", false},
        {kReadVolumeError, "unreadable.bin.partial", "half of it", true},
        {kReadWriteFailed, "too big.bin.partial", "", false},
    };
    for (std::size_t i = 0; i < heard.size(); ++i) {
        // position is the record's catalogue index, which equals i because all four are checked in
        // order.
        EXPECT_EQ(heard[i].position, i);
        EXPECT_EQ(heard[i].code, want[i].code) << i;
        EXPECT_EQ(heard[i].path, want[i].path.empty() ? "" : (Out() / want[i].path).string());
        if (want[i].hashed) {
            EXPECT_EQ(heard[i].bytes, static_cast<std::int64_t>(want[i].bytes.size())) << i;
            EXPECT_EQ(heard[i].sha256, Sha256Hex(want[i].bytes)) << i;
            EXPECT_EQ(ReadFile(heard[i].path), want[i].bytes) << i;
        } else {
            // With no hash, the path may still be set, as for "too big.bin.partial".
            EXPECT_EQ(heard[i].sha256, "") << i;
        }
    }
    // The bytes each file kept, as they lie on the disk: 64 KiB of "too big.bin" reached it.
    EXPECT_EQ(heard[3].bytes, kLimit);
    EXPECT_EQ(heard[1].bytes, 0);
}

TEST_F(RecoveryTest, StopLeavesTheRestCheckedWithTheirFullSizes) {
    // 3 GiB records are never read; the hook writes two bytes. This checks the totals are 64-bit
    // sums of catalogue sizes.
    constexpr std::int64_t kGiB = std::int64_t{1} << 30;
    for (int i = 0; i < 5; ++i)
        Add("f" + std::to_string(i), "D:\\", 3 * kGiB);
    Add("unchecked", "D:\\", 7, false);
    // The reader writes a token; sizes are what the catalogue claims.
    hook = [this](const FileInfo& r, DataSink& sink) {
        if (r.Name == "f1") {
            // Setting the stop flag inside the reader makes f1 the last record handled.
            session.stopRequest = true;
            return kReadStopped;
        }
        return sink.Write("ok", 2) ? kReadOk : kReadWriteFailed;
    };
    // The run clears a stale stop flag at its start; otherwise f0 would not be written.
    session.stopRequest = true; // left over from an earlier scan: must not stop this run
    Recovery run = Run();
    const std::int64_t left = run.RecoverChecked();

    // f2, f3 and f4 stay checked: 3 x 3 GiB = 9 GiB are left, and that is also the new selected
    // total.
    EXPECT_EQ(left, 9 * kGiB);
    EXPECT_EQ(session.catalogue.SelectedBytes(), 9 * kGiB);
    // f0 (recovered) and f1 (interrupted) are unchecked. The record that was never checked stays
    // unchecked.
    const int expectedChecked[] = {0, 0, 1, 1, 1, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(session.catalogue.At(i).Selected, expectedChecked[i]) << i;
    EXPECT_EQ(run.Counters().Checked, 5);
    EXPECT_EQ(run.Counters().TotalBytes, 15 * kGiB);
    EXPECT_EQ(run.Counters().Written, 1);
    // Positions 0 and 1 are reported as changed because they were unchecked.
    EXPECT_THAT(prompts.changed, ElementsAre(0u, 1u));
    EXPECT_THAT(view.lines, Contains("Process interrupted: " + (Out() / "f1").string()));
    EXPECT_EQ(view.lines.front(), "Start undelete");
    EXPECT_EQ(view.lines.back(), "Undelete process interrupted");
    // Each 3 GiB file is 20% of the 15 GiB total: 0 at the start, 20 after f0, 40 after f1, then
    // 100 when the run ends.
    EXPECT_THAT(view.progress, ElementsAre(0, 20, 40, 100));
    // The panel is shown for the run and hidden after it, including after a stop.
    EXPECT_THAT(prompts.panel, ElementsAre(true, false));
}

TEST_F(RecoveryTest, NothingCheckedWarnsAndKeepsTheTotal) {
    Add("a", "D:\\", 10, false);
    // The total is deliberately wrong, to show that a run with nothing checked returns it
    // unchanged.
    session.catalogue.SetSelectedBytes(123);
    EXPECT_EQ(Run().RecoverChecked(), 123);
    EXPECT_THAT(prompts.warned, ElementsAre("Please select the files you want to recover.|No file selected"));
    // Nothing is logged, and the target folder is not even created.
    EXPECT_TRUE(view.lines.empty());
    EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(RecoveryTest, BarMovesWhileALargeFileIsWritten) {
    // 8 MiB each, written in 1 MiB chunks: 16 chunks out of 16 MiB.
    constexpr std::int64_t kSize = 8 << 20;
    Add("large.bin", "D:\\", kSize);
    Add("tail.bin", "D:\\", kSize);
    hook = [](const FileInfo& r, DataSink& sink) {
        static const std::vector<char> chunk(1 << 20, 'z');
        // The loop runs until done reaches r.Size, so 8 chunks per file.
        for (std::int64_t done = 0; done < r.Size; done += chunk.size())
            if (!sink.Write(chunk.data(), chunk.size())) return kReadWriteFailed;
        return kReadOk;
    };
    // The files are written on the scan thread; this thread turns its events meanwhile.
    int turns = 0;
    // Counts how often the waiting thread pumps its events while the worker writes.
    session.processMessages = [&] { ++turns; };
    Run().RecoverChecked();
    // Within each file the bar follows the bytes written (a value the bar already shows
    // stays on the worker); at the end it is set to 100.
    EXPECT_THAT(view.progress,
                ElementsAre(0, 6, 12, 18, 25, 31, 37, 43, 50, 56, 62, 68, 75, 81, 87, 93, 100, 100));
    // At least one pump per chunk means the interface keeps being served during long files.
    EXPECT_GE(turns, 16);
    EXPECT_EQ(fs::file_size(Out() / "large.bin"), static_cast<std::uintmax_t>(kSize));
}

TEST_F(RecoveryTest, WriteTimeRestoredOnlyWithRts) {
    Add("old.txt", "D:\\", 3);
    Run().RecoverChecked();
    struct stat st {};
    ASSERT_EQ(::stat((Out() / "old.txt").c_str(), &st), 0);
    // 40000.5 local at UTC+1 is 2009-07-06 11:00:00 UTC.
    EXPECT_EQ(st.st_mtim.tv_sec, 1246878000);
    // With restore on, the run also logs that the birth time was not restored.
    EXPECT_THAT(view.lines, Contains(session.Msg(msg::BirthTimeNotRestored)));

    session.settings.restoreTimestamps = false;
    Add("new.txt", "D:\\", 3);
    const std::time_t before = std::time(nullptr);
    // With restore off, the modification time is simply the write time, and the birth-time line is
    // not logged again.
    Run().RecoverChecked();
    ASSERT_EQ(::stat((Out() / "new.txt").c_str(), &st), 0);
    EXPECT_GE(st.st_mtim.tv_sec, before - 1);
    EXPECT_EQ(std::count(view.lines.begin(), view.lines.end(), session.Msg(msg::BirthTimeNotRestored)), 1);
}

// --- the checks before a run ----------------------------------------------------------

// A machine described by tables: paths to file systems, device nodes, disks.
class FakeLayout final : public DiskLayout {
  public:
    // The longest matching prefix wins. With ">=", a later mount with an equally long prefix
    // replaces an earlier one.
    std::optional<FileSystemDev> FileSystemOf(const std::string& path) const override {
        std::optional<FileSystemDev> best;
        std::size_t bestLength = 0;
        for (const auto& [prefix, dev] : mounts)
            if (path.rfind(prefix, 0) == 0 && prefix.size() >= bestLength) {
                best = dev;
                bestLength = prefix.size();
            }
        return best;
    }
    std::optional<DevNum> BlockDeviceOf(const std::string& path) const override {
        for (const auto& [node, dev] : nodes)
            if (node == path) return dev;
        return std::nullopt;
    }
    std::vector<DevNum> DisksOf(DevNum dev) const override {
        // Any major 254 spans two disks, 8:0 and 8:16.
        if (dev.Major == 254) return {{8, 0}, {8, 16}}; // LVM over sda2 and sdb1
        // Clearing the low four bits of the minor maps a partition to its disk: 8:1 to 8:0, 8:17
        // to 8:16, 8:33 to 8:32.
        return {{dev.Major, dev.Minor & ~15u}};
    }
    std::vector<std::pair<std::string, FileSystemDev>> mounts;
    std::vector<std::pair<std::string, DevNum>> nodes;
};

TEST(SameDisk, DecidesByWholeDisk) {
    FakeLayout layout;
    // Each mount pairs a path prefix with the file system's device and a second device, which may
    // be absent, as for /mnt/fuse.
    layout.mounts = {{"/", {{8, 2}, DevNum{8, 2}}},
                     {"/media/usb", {{8, 33}, DevNum{8, 33}}},
                     {"/home", {{254, 0}, DevNum{254, 0}}},
                     {"/mnt/img", {{7, 0}, DevNum{7, 0}}},
                     {"/mnt/fuse", {{0, 51}, std::nullopt}}};
    layout.nodes = {{"/dev/sda1", {8, 1}}, {"/dev/sdc", {8, 32}}, {"/dev/sdb1", {8, 17}}};

    struct Case {
        const char* target;
        std::string device, mountPoint, physical;
        bool warns;
    };
    const Case cases[] = {
        {"/root/out", "/dev/sda1", "", "", true}, // another partition of the same disk
        {"/media/usb/out", "/dev/sda1", "", "", false},
        {"/media/usb/out", "/dev/sdc", "", "", true}, // whole disk holding the target's partition
        {"/home/me/out", "/dev/sdb1", "", "", true},  // LVM spanning the source's disk
        {"//server/share", "/dev/sda1", "", "", false},
        {"/mnt/fuse/x", "/dev/sda1", "", "", false},   // nothing known behind it
        {"/root/out", "/srv/disk.img", "", "", false}, // the image file is safe where it lies
        {"/mnt/img/out", "/srv/disk.img", "/mnt/img", "", true},
        {"/root/out", "/srv/disk.img", "/mnt/img", "", false},
        {"/root/out", "/srv/x", "", "/dev/sda1", true}, // unallocated region: its disk counts
    };
    for (const Case& c : cases) {
        DriveInfo d;
        d.DeviceName = c.device;
        d.MountPoint = c.mountPoint;
        d.PhysicalPath = c.physical;
        EXPECT_EQ(TargetOnSourceDisk(c.target, d, layout), c.warns) << c.target << " from " << c.device;
    }
}

TEST_F(RecoveryTest, ChecksBeforeARun) {
    FakeLayout layout;
    layout.mounts = {{"/", {{8, 2}, DevNum{8, 2}}}, {"/media/usb", {{8, 33}, DevNum{8, 33}}}};
    layout.nodes = {{"/dev/sda1", {8, 1}}};
    session.drives[0].DeviceName = "/dev/sda1";
    Add("a", "D:\\", 1);
    const std::string question = session.Msg(msg::SameDiskWarning) + "|Possible Data Loss";

    // A target of blanks only counts as no target: a warning is shown, no question is asked.
    session.settings.targetFolder = "  ";
    EXPECT_FALSE(ConfirmRecoveryTarget(session, prompts, layout));
    EXPECT_THAT(prompts.warned,
                ElementsAre("Please specify destination path|" + session.texts.ProductName()));

    session.settings.targetFolder = "/root/out";
    prompts.answer = false;
    // On "No" the run never starts and nothing is logged.
    EXPECT_FALSE(StartRecovery(session, readers, prompts, layout, RecoveryOptions{0}));
    EXPECT_THAT(prompts.asked, ElementsAre(question));
    EXPECT_TRUE(view.lines.empty());

    prompts.answer = true;
    EXPECT_TRUE(ConfirmRecoveryTarget(session, prompts, layout));
    session.settings.targetFolder = "/media/usb/out";
    EXPECT_TRUE(ConfirmRecoveryTarget(session, prompts, layout));
    // The usb target is on another disk, so only the earlier Yes run asked again; the count stays
    // at 2.
    EXPECT_EQ(prompts.asked.size(), 2u);

    session.catalogue.At(0).Selected = 0; // records not checked do not count
    session.settings.targetFolder = "/root/out";
    // With no checked record, there is no source disk to compare, so no question is asked.
    EXPECT_TRUE(ConfirmRecoveryTarget(session, prompts, layout));
    EXPECT_EQ(prompts.asked.size(), 2u);
    // A target that is the image being read, by whatever name, is refused, never asked.
    session.catalogue.At(0).Selected = 1;
    session.drives[0].DeviceName = (tmp.path() / "volume.img").string();
    // A hard link is the same file under another name, and the check still catches it.
    fs::create_hard_link(session.drives[0].DeviceName, tmp.path() / "link.img");
    session.settings.targetFolder = (tmp.path() / "link.img").string();
    EXPECT_FALSE(ConfirmRecoveryTarget(session, prompts, layout));
    EXPECT_EQ(prompts.asked.size(), 2u);
    // This is refused with a warning and no question, so a Yes cannot override it.
    ASSERT_EQ(prompts.warned.size(), 2u);
    EXPECT_THAT(prompts.warned.back(),
                HasSubstr("is the source " + session.drives[0].DeviceName + " itself"));
}

TEST(SameDisk, SysfsWalk) {
    test::TempDir tmp;
    const fs::path sys = tmp.path() / "sys";
    // Writes a "major:minor" dev file into a new directory, the way the walked tree expects.
    const auto dev = [](const fs::path& dir, const char* text) {
        fs::create_directories(dir);
        std::ofstream(dir / "dev") << text << "\n";
    };
    const fs::path devices = sys / "devices";
    dev(devices / "sda", "8:0");
    dev(devices / "sda" / "sda1", "8:1");
    dev(devices / "sda" / "sda2", "8:2");
    dev(devices / "sdb", "8:16");
    dev(devices / "sdb" / "sdb1", "8:17");
    dev(devices / "dm-0", "254:0");
    dev(devices / "loop", "7:0");
    for (const char* p : {"sda/sda1", "sda/sda2", "sdb/sdb1"})
        std::ofstream(devices / p / "partition") << "1\n";
    fs::create_directories(devices / "dm-0" / "slaves");
    // The slaves entries are links to the member partitions, which the walk follows to their
    // parent disks.
    fs::create_directory_symlink(devices / "sda" / "sda2", devices / "dm-0" / "slaves" / "sda2");
    fs::create_directory_symlink(devices / "sdb" / "sdb1", devices / "dm-0" / "slaves" / "sdb1");
    // A loop in the slaves must end, not recurse for ever.
    fs::create_directories(devices / "loop" / "slaves");
    // A slave link that points back to its own device makes a cycle that the walk must stop on.
    fs::create_directory_symlink(devices / "loop", devices / "loop" / "slaves" / "self");
    fs::create_directories(sys / "dev" / "block");
    for (const auto& [num, target] : {std::pair{"8:0", "sda"}, std::pair{"8:1", "sda/sda1"},
                                      std::pair{"254:0", "dm-0"}, std::pair{"7:0", "loop"}})
        fs::create_directory_symlink(devices / target, sys / "dev" / "block" / num);

    // An empty mount table leaves FileSystemOf to find its answer from the path itself.
    const SystemDiskLayout layout(sys.string(), MountTable::Parse(""));
    // 8:1 is a partition, so its disk is the parent directory's 8:0.
    EXPECT_THAT(layout.DisksOf({8, 1}), ElementsAre(DevNum{8, 0}));
    EXPECT_THAT(layout.DisksOf({8, 0}), ElementsAre(DevNum{8, 0}));
    EXPECT_THAT(layout.DisksOf({254, 0}), UnorderedElementsAre(DevNum{8, 0}, DevNum{8, 16}));
    EXPECT_THAT(layout.DisksOf({9, 9}), ElementsAre(DevNum{9, 9})); // unknown: itself
    // Despite the self-link, the loop device resolves to itself.
    EXPECT_THAT(layout.DisksOf({7, 0}), ElementsAre(DevNum{7, 0}));

    // A folder yet to be made counts as its nearest existing parent.
    const auto here = layout.FileSystemOf(tmp.path().string());
    ASSERT_TRUE(here);
    const auto below = layout.FileSystemOf((tmp.path() / "not" / "yet").string());
    ASSERT_TRUE(below);
    EXPECT_EQ(below->Dev, here->Dev);
    // A directory is not a block device, so it yields nothing.
    EXPECT_FALSE(layout.BlockDeviceOf(tmp.path().string()));
}

} // namespace
} // namespace dorvane
