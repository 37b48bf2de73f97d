// What the command line says and writes must be true to the evidence: names from disk
// shown escaped and written under safe names, no invented times, counts of the bytes that
// reached the disk, outputs checked before the scan and never written into a source, and
// one clear line for every input that cannot be read.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/CliRun.h"
#include "support/Sha256.h"
#include "support/TempDir.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using test::Quote;

struct CliOut {
    int code = -1;
    std::string out, err;
};

// The CLI with its settings in dir; stdout and stderr apart. prefix: shell commands
// before it (limits).
CliOut Cli(const fs::path& dir, const std::string& args, const std::string& prefix = "") {
    const fs::path errFile = dir / "stderr.txt";
    const test::CliRun r =
        test::Shell(prefix + "XDG_CONFIG_HOME='" + (dir / "config").string() + "' HOME='" + dir.string() +
                    "' '" + DORVANE_CLI + "' " + args + " 2>'" + errFile.string() + "' </dev/null");
    std::ifstream in(errFile, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return {r.code, r.out, ss.str()};
}

// What a terminal would obey: C0 controls but the line break, DEL, and C1 as UTF-8.
bool HasControls(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return true;
    }
    return false;
}

struct ManifestRow {
    std::string path, sha256;
    std::int64_t size = 0;
};

std::vector<ManifestRow> Manifest(const std::string& name) {
    std::vector<ManifestRow> rows;
    std::ifstream in(test::FixturePath(name));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        ManifestRow r;
        std::string size;
        std::getline(ls, r.path, '\t');
        std::getline(ls, size, '\t');
        std::getline(ls, r.sha256, '\t');
        r.size = std::stoll(size);
        rows.push_back(r);
    }
    return rows;
}

// Name, size and record of each listed file: what a volume gives whatever letter it has.
std::vector<std::string> Files(const std::string& json) {
    std::vector<std::string> files;
    for (const auto& f : nlohmann::json::parse(json))
        files.push_back(f["name"].get<std::string>() + " " + std::to_string(f["size"].get<std::int64_t>()) +
                        " " + std::to_string(f["record_id"].get<std::int64_t>()));
    return files;
}

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Names with "/", terminal escapes and a C1 control: listed, shown escaped, recovered
// under safe names that the report gives exactly.
TEST(CliEvidence, NamesFromDiskAreDataNeverTerminalInput) {
    test::TempDir tmp;
    const std::string img = test::FixtureImage("fat12_names.img", tmp.path());
    ASSERT_FALSE(img.empty());
    const std::string escapes = "\x1B[2J \x1B]0;pwned\x07.txt";
    const std::string csi = "csi \xC2\x9B"
                            "31m c1.txt";

    const CliOut table = Cli(tmp.path(), "scan " + Quote(img));
    EXPECT_EQ(table.code, 0);
    EXPECT_FALSE(HasControls(table.out)) << table.out;
    EXPECT_FALSE(HasControls(table.err)) << table.err;
    EXPECT_NE(table.out.find("AC/DC live.txt"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("\\x1B[2J \\x1B]0;pwned\\x07.txt"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("csi \\u009B31m c1.txt"), std::string::npos) << table.out;

    // JSON keeps every name, escaped as JSON does; CSV into a file keeps the bytes.
    std::vector<std::string> names;
    for (const auto& f : nlohmann::json::parse(Cli(tmp.path(), "scan -q --json " + Quote(img)).out))
        names.push_back(f["name"]);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{escapes, "AC/DC live.txt", csi}));
    const CliOut csv = Cli(tmp.path(), "scan -q --csv " + Quote(img));
    EXPECT_NE(csv.out.find(escapes), std::string::npos);

    const fs::path out = tmp.path() / "out";
    const fs::path report = tmp.path() / "report.xml";
    const CliOut rec = Cli(tmp.path(), "recover --all -o " + Quote(out.string()) + " --report " +
                                           Quote(report.string()) + " " + Quote(img));
    EXPECT_EQ(rec.code, 0) << rec.err;
    EXPECT_FALSE(HasControls(rec.err)) << rec.err;
    const std::map<std::string, std::string> written = {
        {"AC_DC live.txt", "/AC/DC live.txt"},
        {"_[2J _]0;pwned_.txt", "/" + escapes},
        {"csi _31m c1.txt", "/" + csi},
    };
    std::map<std::string, std::string> want;
    for (const ManifestRow& r : Manifest("fat12_names.manifest.tsv"))
        want[r.path] = r.sha256;
    for (const auto& [file, original] : written)
        EXPECT_EQ(test::FileSha256Hex(out / file), want[original]) << file;

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(report.c_str()));
    int objects = 0;
    for (const auto& f : doc.child("dfxml").children("fileobject")) {
        ++objects;
        const std::string path = f.child_value("recovered_path");
        ASSERT_TRUE(fs::is_regular_file(path)) << path;
        EXPECT_EQ(fs::path(path).parent_path(), out);
        EXPECT_EQ(test::FileSha256Hex(path), f.child_value("hashdigest"));
    }
    EXPECT_EQ(objects, 3);
}

// Carving knows no times: none is listed, and a carved file keeps the time it was written.
TEST(CliEvidence, CarvedFilesHaveNoInventedTimes) {
    test::TempDir tmp;
    const std::string img = Quote(test::FixtureImage("fat12.img", tmp.path()));
    const auto json = nlohmann::json::parse(Cli(tmp.path(), "scan -q --mode smart --json " + img).out);
    ASSERT_FALSE(json.empty());
    for (const auto& f : json) {
        EXPECT_TRUE(f["created"].is_null()) << f;
        EXPECT_TRUE(f["modified"].is_null()) << f;
    }
    std::istringstream csv(Cli(tmp.path(), "scan -q --mode smart --csv " + img).out);
    std::string line;
    std::getline(csv, line);
    while (std::getline(csv, line))
        EXPECT_NE(line.find(",,,carved,"), std::string::npos) << line; // created, modified empty
    std::istringstream body(Cli(tmp.path(), "scan -q --mode smart --bodyfile " + img).out);
    while (std::getline(body, line))
        EXPECT_TRUE(line.ends_with("|0|0|0|0")) << line;

    const std::time_t before = std::time(nullptr);
    const fs::path out = tmp.path() / "out";
    ASSERT_EQ(Cli(tmp.path(), "recover -q --mode smart --all -o " + Quote(out.string()) + " " + img).code, 0);
    for (const auto& e : fs::directory_iterator(out)) {
        struct stat st {};
        ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
        EXPECT_GE(st.st_mtime, before - 2) << e.path();
    }
}

// The disk fills up (a file-size limit stands in for it): every failed file is told even
// with -q, the counts are the bytes on disk, and no cut file has a real name.
TEST(CliEvidence, AFullDiskIsToldAndCountedAsItIs) {
    test::TempDir tmp;
    const std::string img = test::FixtureImage("fat16.img", tmp.path());
    const fs::path out = tmp.path() / "out";
    const fs::path report = tmp.path() / "report.xml";
    // SIGXFSZ ignored, as a full disk gives ENOSPC rather than a signal.
    const CliOut r =
        Cli(tmp.path(),
            "recover -q --all -o " + Quote(out.string()) + " --report " + Quote(report.string()) + " " +
                Quote(img),
            "trap '' XFSZ; ulimit -f 30; "); // 15 or 30 KiB (dash or bash): below the 32 KiB photo
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("error: Unable to write to"), std::string::npos) << r.err;

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(report.c_str()));
    std::int64_t reported = 0;
    int partial = 0;
    for (const auto& f : doc.child("dfxml").children("fileobject")) {
        const std::string path = f.child_value("recovered_path");
        const std::int64_t bytes = std::stoll(f.child_value("bytes_written"));
        reported += bytes;
        if (path.empty()) {
            EXPECT_EQ(bytes, 0);
            continue;
        }
        EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(path)), bytes) << path;
        const bool whole = std::string(f.child_value("outcome")) == "restored";
        EXPECT_EQ(!path.ends_with(".partial"), whole) << path;
        partial += whole ? 0 : 1;
        if (f.child("hashdigest")) {
            EXPECT_EQ(test::FileSha256Hex(path), f.child_value("hashdigest")) << path;
        }
    }
    EXPECT_GT(partial, 0);
    std::int64_t onDisk = 0;
    for (const auto& e : fs::recursive_directory_iterator(out))
        if (e.is_regular_file()) onDisk += static_cast<std::int64_t>(e.file_size());
    EXPECT_EQ(onDisk, reported);
    EXPECT_NE(r.out.find("; " + std::to_string(onDisk) + " of "), std::string::npos) << r.out;
}

// Outputs are checked once the targets are known, before the scan: one line, exit 2.
TEST(CliEvidence, OutputsAreCheckedBeforeTheScan) {
    test::TempDir tmp;
    const std::string img = test::FixtureImage("fat12.img", tmp.path());
    const std::string before = test::FileSha256Hex(img);
    std::ofstream(tmp.path() / "afile") << "not a folder";
    std::ofstream(tmp.path() / "old.xml") << "an earlier report";
    fs::create_hard_link(img, tmp.path() / "link.img");
    fs::create_symlink(img, tmp.path() / "sym.img");
    const std::string out = " -o " + Quote((tmp.path() / "out").string());
    const struct {
        std::string options, says;
    } cases[] = {
        {" -o " + Quote((tmp.path() / "afile").string()), "is not a folder"},
        {" -o /dev/null", "is not a folder"},
        {" -o " + Quote((tmp.path() / "afile" / "sub").string()), "Not a directory"},
        {out + " --report " + Quote((tmp.path() / "old.xml").string()), "exists"},
        {out + " --report " + Quote(img), "is the source " + img + " itself"},
        {out + " --report " + Quote((tmp.path() / "link.img").string()), "is the source " + img + " itself"},
        {out + " --report " + Quote((tmp.path() / "sym.img").string()), "is the source " + img + " itself"},
        {out + " --report " + Quote((tmp.path() / "none" / "r.xml").string()), "No such file or directory"},
    };
    for (const auto& c : cases) {
        const CliOut r = Cli(tmp.path(), "recover --all -y" + c.options + " " + Quote(img));
        EXPECT_EQ(r.code, 2) << c.options << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.options << "\n" << r.err;
        EXPECT_EQ(r.err.find("Scan "), std::string::npos) << "told before the scan: " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(test::FileSha256Hex(img), before);
    EXPECT_EQ(ReadText(tmp.path() / "old.xml"), "an earlier report");
    EXPECT_FALSE(fs::exists(tmp.path() / "out"));
}

// Inputs that cannot be read are told as such; the other targets are still listed.
TEST(CliEvidence, EveryUnreadableInputSaysWhy) {
    test::TempDir tmp;
    const std::string fat = test::FixtureImage("fat12.img", tmp.path());
    ASSERT_EQ(test::Shell("xz -kc " + Quote(fat) + " > " + Quote(fat + ".xz") + " && gzip -kc " + Quote(fat) +
                          " > " + Quote(fat + ".gz"))
                  .code,
              0);
    for (const char* piece :
         {"mbr_disk.split.001", "mbr_disk.split.002", "mbr_disk.split.003", "mbr_disk.split.004"})
        ASSERT_FALSE(test::FixtureImage(piece, tmp.path()).empty());
    const std::string second = (tmp.path() / "mbr_disk.split.002").string();
    const fs::path zeros = tmp.path() / "zeros.img";
    std::ofstream(zeros).put('\0');
    fs::resize_file(zeros, 4 << 20);

    const struct {
        std::string target;
        int code;
        std::string says;
    } cases[] = {
        {fat + ".xz", 3, "compressed image (xz): unpack it first"},
        {fat + ".gz", 3, "compressed image (gzip): unpack it first"},
        {second, 3,
         "a later piece of a split image: name its first piece, " +
             (tmp.path() / "mbr_disk.split.001").string()},
        {(tmp.path() / "missing.img").string(), 3, "missing.img\": No such file or directory"},
        {tmp.path().string(), 2, "is neither an image file, a block device nor a drive letter"},
        {zeros.string(), 1, "no FAT or NTFS file system found; RawScan found nothing"},
    };
    const CliOut alone = Cli(tmp.path(), "scan -q --json " + Quote(fat));
    ASSERT_EQ(alone.code, 0);
    for (const auto& c : cases) {
        const CliOut r = Cli(tmp.path(), "scan -q --json " + Quote(c.target));
        EXPECT_EQ(r.code, c.code) << c.target << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        if (c.code == 2) continue;
        // Beside a good target: told, and the good one is still listed (exit 3).
        const CliOut both = Cli(tmp.path(), "scan -q --json " + Quote(c.target) + " " + Quote(fat));
        EXPECT_NE(both.err.find(c.says), std::string::npos) << both.err;
        EXPECT_EQ(Files(both.out), Files(alone.out)) << c.target;
        EXPECT_EQ(both.code, c.code == 1 ? 0 : 3) << c.target;
    }
}

} // namespace
} // namespace dorvane
