// dorvane-cli's output for other tools: text from disk as valid UTF-8 read in the OEM code
// page, times with their zone, a body file mactime reads, and the DFXML recovery report.

#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/Utf8.h"
#include "support/CliRun.h"
#include "support/Sha256.h"
#include "support/TempDir.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using test::Cli;
using test::CliRun;
using test::Quote;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Fields(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, separator);)
        fields.push_back(f);
    if (!line.empty() && line.back() == separator) fields.emplace_back();
    return fields;
}

// Seconds since 1970 of "YYYY-MM-DDTHH:MM:SSZ".
std::int64_t UtcSeconds(const std::string& iso) {
    std::tm tm{};
    std::istringstream in(iso);
    in >> std::get_time(&tm, "%Y-%m-%dT%H:%M:%S");
    return static_cast<std::int64_t>(timegm(&tm));
}

// The label and the names of the oem437 fixture, bytes 0x8E and 0x9D, in two pages.
TEST(CliText, FatLabelsAndShortNamesGoThroughTheCodePage) {
    test::TempDir tmp;
    const std::string img = Quote(test::FixtureImage("oem437.img", tmp.path()));
    ASSERT_NE(img, "''");
    const struct {
        const char* option;
        const char* label;
        const char* deletedName; // the first byte of a deleted short name is lost
    } cases[] = {
        {"", "PREIS Ä¥", "_OSTEN¥.TXT"},
        {"--codepage 437 ", "PREIS Ä¥", "_OSTEN¥.TXT"},
        {"--codepage 850 ", "PREIS ÄØ", "_OSTENØ.TXT"},
        {"--codepage 866 ", "PREIS ОЭ", "_OSTENЭ.TXT"},
    };
    for (const auto& c : cases) {
        const std::string o = c.option;
        const CliRun drives = Cli(tmp.path(), "drives --no-devices --json " + o + "--image " + img);
        ASSERT_EQ(drives.code, 0) << o;
        EXPECT_EQ(nlohmann::json::parse(drives.out)[0]["label"], c.label) << o;
        const CliRun table = Cli(tmp.path(), "drives --no-devices " + o + "--image " + img);
        EXPECT_TRUE(table.out.ends_with(std::string(c.label) + "\n")) << table.out;

        const CliRun json = Cli(tmp.path(), "scan -q --json " + o + img);
        ASSERT_EQ(json.code, 0) << o;
        EXPECT_EQ(nlohmann::json::parse(json.out)[0]["name"], c.deletedName) << o;
        for (const char* format : {"--csv ", "--bodyfile ", ""}) {
            const CliRun r = Cli(tmp.path(), "scan -q " + std::string(format) + o + img);
            EXPECT_NE(r.out.find(c.deletedName), std::string::npos) << format << o << r.out;
            EXPECT_EQ(ValidUtf8(r.out), r.out) << format << o;
        }
    }
    for (const char* bad : {"932", "99999", "cp437"}) {
        EXPECT_EQ(Cli(tmp.path(), "scan --codepage " + std::string(bad) + " " + img).code, 2) << bad;
        EXPECT_EQ(
            Cli(tmp.path(), "drives --no-devices --codepage " + std::string(bad) + " --image " + img).code, 2)
            << bad;
    }
}

// NTFS times are instants (UTC, "Z"); FAT times are local ones of an unknown zone. The body
// file gives the same instants as epoch seconds, and mactime reads it.
TEST(CliTimes, JsonCsvAndBodyFileSayWhichTimesAreUtc) {
    test::TempDir tmp;
    const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ?)");
    const struct {
        const char* image;
        const char* zone;
    } cases[] = {{"ntfs.img", "UTC"}, {"fat12.img", "local"}};
    for (const auto& c : cases) {
        const std::string img = Quote(test::FixtureImage(c.image, tmp.path()));
        ASSERT_NE(img, "''") << c.image;
        const auto files = nlohmann::json::parse(Cli(tmp.path(), "scan -q --json " + img).out);
        ASSERT_FALSE(files.empty()) << c.image;
        const bool utc = std::string(c.zone) == "UTC";
        std::map<std::string, std::string> modified; // by "C:/folder/name (deleted)"
        for (const auto& f : files) {
            EXPECT_EQ(f["time_zone"], c.zone);
            const std::string m = f["modified"];
            EXPECT_TRUE(std::regex_match(m, iso)) << m;
            EXPECT_EQ(m.back() == 'Z', utc) << m;
            std::string path = f["folder"].get<std::string>() + f["name"].get<std::string>();
            for (char& ch : path)
                if (ch == '\\') ch = '/';
            modified[path + " (deleted)"] = m;
        }
        const auto csv = Lines(Cli(tmp.path(), "scan -q --csv " + img).out);
        ASSERT_EQ(csv.size(), files.size() + 1);
        EXPECT_TRUE(csv[1].ends_with(std::string(",") + c.zone + ",unchecked,")) << csv[1];

        const CliRun body = Cli(tmp.path(), "scan -q --bodyfile " + img);
        ASSERT_EQ(body.code, 0);
        const auto lines = Lines(body.out);
        ASSERT_EQ(lines.size(), files.size());
        for (const auto& line : lines) {
            const auto f = Fields(line, '|');
            ASSERT_EQ(f.size(), 11u) << line;
            ASSERT_EQ(modified.count(f[1]), 1u) << f[1];
            // The test runs in this machine's zone, as the scan did: NTFS instants agree.
            if (utc) {
                EXPECT_EQ(std::stoll(f[8]), UtcSeconds(modified[f[1]])) << line;
            }
        }
        const fs::path file = tmp.path() / "body.txt";
        std::ofstream(file) << body.out;
        const CliRun mactime = test::Shell("mactime -b " + Quote(file.string()) + " -z UTC -d 2>&1");
        ASSERT_EQ(mactime.code, 0) << "mactime (package sleuthkit) is needed: " << mactime.out;
        const std::string& timeline = mactime.out;
        // One line per time kind and file, each naming it.
        for (const auto& [name, when] : modified)
            EXPECT_NE(timeline.find(name), std::string::npos) << name << "\n" << timeline;
    }
}

struct ReportFile {
    std::string filename, outcome, sha256, path, content;
    std::int64_t size = 0, written = 0;
    std::vector<std::array<std::int64_t, 3>> runs; // file_offset, img_offset, len
};

std::vector<ReportFile> ReadReport(const fs::path& xml, std::string& image) {
    pugi::xml_document doc;
    const pugi::xml_parse_result ok = doc.load_file(xml.c_str());
    EXPECT_TRUE(ok) << ok.description();
    const pugi::xml_node root = doc.child("dfxml");
    image = root.child("source").child_value("image_filename");
    std::vector<ReportFile> files;
    for (const pugi::xml_node f : root.children("fileobject")) {
        ReportFile r;
        r.filename = f.child_value("filename");
        r.size = std::stoll(f.child_value("filesize"));
        r.outcome = f.child_value("outcome");
        r.sha256 = f.find_child_by_attribute("hashdigest", "type", "sha256").child_value();
        r.path = f.child_value("recovered_path");
        r.written = std::stoll(f.child_value("bytes_written"));
        r.content = f.child("dorvane:content").attribute("state").value();
        for (const pugi::xml_node b : f.child("byte_runs").children("byte_run"))
            r.runs.push_back({b.attribute("file_offset").as_llong(-1), b.attribute("img_offset").as_llong(-1),
                              b.attribute("len").as_llong(-1)});
        files.push_back(r);
    }
    return files;
}

// Every byte run of a restored file points at the image's own bytes. True when the runs
// cover the whole file (holes of sparse files and compressed units have none).
bool ExpectRunsHoldTheFile(const std::string& img, const ReportFile& f) {
    SCOPED_TRACE(f.filename);
    std::ifstream file(f.path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(file)), {});
    std::ifstream in(img, std::ios::binary);
    std::int64_t covered = 0;
    for (const auto& [fileOffset, imgOffset, len] : f.runs) {
        if (fileOffset < 0 || fileOffset + len > static_cast<std::int64_t>(written.size())) {
            ADD_FAILURE() << "run past the file at " << fileOffset;
            return false;
        }
        std::string bytes(static_cast<std::size_t>(len), '\0');
        in.seekg(imgOffset);
        in.read(bytes.data(), len);
        EXPECT_EQ(bytes, written.substr(static_cast<std::size_t>(fileOffset), static_cast<std::size_t>(len)))
            << "run at " << imgOffset;
        covered += len;
    }
    EXPECT_LE(covered, f.written);
    return covered == f.written;
}

TEST(CliReport, DfxmlNamesEachFileWithTheHashOfTheBytesWritten) {
    test::TempDir tmp;
    const std::string img = test::FixtureImage("demo.img", tmp.path());
    ASSERT_FALSE(img.empty());
    const fs::path out = tmp.path() / "out", xml = tmp.path() / "report <&>.xml";
    const CliRun r = Cli(tmp.path(), "recover -q --all -o " + Quote(out.string()) + " --report " +
                                         Quote(xml.string()) + " " + Quote(img));
    ASSERT_EQ(r.code, 0) << r.out;
    std::string image;
    const auto files = ReadReport(xml, image);
    EXPECT_EQ(image, fs::path(img).lexically_normal().string());
    const std::map<std::string, std::string> want = {
        {"Letters/Résumé 2024 (final version).txt",
         "69f8f58d3a1e2c79e666a699d6978dc4bbb1367ef8b6f2f803b14949d65a0438"},
        {"Photos/Summer holiday at the lake.gif",
         "e8992283a64649fa8c153a8a8f47e620218f80add4bf5dbecf15721b6e825966"},
        {"_LDNOTES.TXT", "e9feeea6b9be4651fdc84464cc646ac1ddbec4685be422298385c2f2ed67851f"}};
    ASSERT_EQ(files.size(), want.size());
    for (const auto& f : files) {
        EXPECT_EQ(f.outcome, "restored") << f.filename;
        ASSERT_EQ(want.count(f.filename), 1u) << f.filename;
        EXPECT_EQ(f.sha256, want.at(f.filename)) << f.filename;
        EXPECT_EQ(test::FileSha256Hex(f.path), f.sha256) << f.path;
        EXPECT_EQ(f.written, f.size);
        EXPECT_TRUE(ExpectRunsHoldTheFile(img, f));
        // Recovery checks the content of the types it knows as it writes them.
        EXPECT_EQ(f.content, f.filename.ends_with(".gif") ? "verified" : "unchecked") << f.filename;
    }

    // A report that cannot be written is told before the scan.
    EXPECT_EQ(Cli(tmp.path(),
                  "recover -q --all -o " + Quote(out.string()) + " --report /nonexistent/r.xml " + Quote(img))
                  .code,
              2);
}

// Carved files lie in one piece: their byte runs point at the image's own bytes, in a
// partition that starts past the image's first byte.
TEST(CliReport, CarvedFilesHaveByteRunsIntoTheImage) {
    test::TempDir tmp;
    const std::string img = test::FixtureImage("mbr_disk.img", tmp.path());
    ASSERT_FALSE(img.empty());
    const fs::path out = tmp.path() / "out", xml = tmp.path() / "report.xml";
    const CliRun r =
        Cli(tmp.path(), "recover -q --mode smart --types gif,png --all -o " + Quote(out.string()) +
                            " --report " + Quote(xml.string()) + " " + Quote(img + ":1"));
    ASSERT_EQ(r.code, 0) << r.out;
    std::string image;
    const auto files = ReadReport(xml, image);
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        ASSERT_EQ(f.runs.size(), 1u) << f.filename;
        EXPECT_GT(f.runs[0][1], 1 << 20) << "the partition starts 1 MiB in";
        EXPECT_TRUE(ExpectRunsHoldTheFile(img, f));
    }
}

// FAT and NTFS readers place the clusters they read, from the Default scan and from the
// records a RawScan found, inside partitions that start past the image's first byte.
TEST(CliReport, RecoveredFilesHaveByteRunsIntoTheImage) {
    test::TempDir tmp;
    const std::string img = test::FixtureImage("mbr_disk.img", tmp.path());
    ASSERT_FALSE(img.empty());
    for (const std::string args : {"", "--mode raw --tune 0"}) {
        SCOPED_TRACE(args);
        const fs::path out = tmp.path() / ("out" + std::to_string(args.size()));
        const fs::path xml = tmp.path() / ("report" + std::to_string(args.size()) + ".xml");
        const std::string targets =
            args.empty() ? Quote(img + ":1") + " " + Quote(img + ":2") : Quote(img + ":2");
        const CliRun r = Cli(tmp.path(), "recover -q --all " + args + " -o " + Quote(out.string()) +
                                             " --report " + Quote(xml.string()) + " " + targets);
        ASSERT_EQ(r.code, 0) << r.out;
        std::string image;
        int placed = 0;
        for (const auto& f : ReadReport(xml, image)) {
            if (f.outcome != "restored" || f.runs.empty()) continue;
            placed += ExpectRunsHoldTheFile(img, f);
        }
        EXPECT_GE(placed, 10);
    }
}

} // namespace
} // namespace dorvane
