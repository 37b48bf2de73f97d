// dorvane-cli from the outside: exit codes, JSON, settings kept across runs, a recovery
// checked against the fixture manifest, the listing by type and filter, and previews.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <vector>

#include "support/CliRun.h"
#include "support/Sha256.h"
#include "support/TempDir.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using test::Cli;
using test::CliRun;
using test::Quote;

// Exit codes as these checks pin them: 0 for success, 2 for a usage error (no subcommand, an
// unknown subcommand, an unknown mode value, an unknown setting, or a tune value the settings
// refuse), 3 for input that cannot be opened or read, and 1, further down, for a scan that runs
// but finds nothing.
TEST(Cli, UsageAndInputErrorsHaveTheirExitCodes) {
    test::TempDir tmp;
    EXPECT_EQ(Cli(tmp.path(), "--version").code, 0);
    // An empty argument string gives the program no subcommand at all, which counts as a usage
    // error and not as a request for help.
    EXPECT_EQ(Cli(tmp.path(), "").code, 2);
    EXPECT_EQ(Cli(tmp.path(), "frobnicate").code, 2);
    EXPECT_EQ(Cli(tmp.path(), "scan --mode sideways x.img").code, 2);
    // The command line itself is well formed here, so the failure is one of input (3) and not of
    // usage (2); the same holds for the scan target below.
    EXPECT_EQ(Cli(tmp.path(), "drives --no-devices --image /nonexistent.img").code, 3);
    EXPECT_EQ(Cli(tmp.path(), "scan /nonexistent/thing").code, 3);
    EXPECT_EQ(Cli(tmp.path(), "settings set nosuch 1").code, 2);
    // The defaults test below shows tune 7 and accepts 3, so only a value outside what set
    // accepts, such as 99, gets 2.
    EXPECT_EQ(Cli(tmp.path(), "settings set tune 99").code, 2);

    // A drive of random bytes has no file system: the RawScan reads it and finds nothing.
    // One of no bytes cannot be scanned at all: unreadable input. Also when -q hides the log.
    const fs::path noise = tmp.path() / "noise.img";
    {
        std::ofstream out(noise, std::ios::binary);
        // A fixed seed makes the 1 MiB of noise the same on every run, so a scan that found
        // something by chance would fail every time, not now and then.
        std::uint32_t x = 12345;
        for (int i = 0; i < 1 << 20; ++i) {
            // A linear congruential step on a 32-bit state; unsigned arithmetic wraps modulo 2^32,
            // which is the intended behaviour.
            x = x * 1664525u + 1013904223u;
            // Only the top byte of the state is written, since the low bits of such a generator
            // repeat with short periods and would give far less random-looking bytes.
            out.put(static_cast<char>(x >> 24));
        }
    }
    const fs::path empty = tmp.path() / "empty.img";
    // Opening the stream and closing it at once leaves a file of zero bytes.
    std::ofstream(empty).close();
    // Each image is paired with its expected code: the noise is read and yields nothing (1), while
    // the empty file cannot be scanned (3). Both forms, with and without -q, are run so the code
    // does not depend on whether the log is printed.
    for (const auto& [image, code] : {std::pair{noise, 1}, std::pair{empty, 3}}) {
        EXPECT_EQ(Cli(tmp.path(), "scan " + Quote(image.string())).code, code) << image;
        EXPECT_EQ(Cli(tmp.path(), "scan -q " + Quote(image.string())).code, code) << image;
    }
}

TEST(Cli, NamesItselfAndTellsAnUnknownSubcommand) {
    test::TempDir tmp;
    // rfind with start position 0 only matches at the very start, so this is a prefix test on the
    // version line.
    EXPECT_EQ(Cli(tmp.path(), "--version").out.rfind("dorvane-cli (Dorvane) ", 0), 0u);
    EXPECT_NE(Cli(tmp.path(), "--help").out.find("Usage: dorvane-cli [OPTIONS]"), std::string::npos);
    const CliRun r = Cli(tmp.path(), "frobnicate", true);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("unknown subcommand 'frobnicate'"), std::string::npos) << r.out;
}

// A single-volume FAT32 image shows up as one drive, labelled as its boot sector says and
// captioned with a drive letter; kind is compared as the bare number the JSON gives.
TEST(Cli, DrivesJsonOfAFat32Image) {
    test::TempDir tmp;
    const std::string img = test::FixtureImage("fat32.img", tmp.path());
    ASSERT_FALSE(img.empty());
    const CliRun r = Cli(tmp.path(), "drives --no-devices --json --image " + Quote(img));
    ASSERT_EQ(r.code, 0);
    const auto j = nlohmann::json::parse(r.out);
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0]["kind"], 2);
    EXPECT_EQ(j[0]["label"], "DISK32");
    EXPECT_EQ(j[0]["caption"], "C:\\");
}

// Every run is a new process given the same temporary directory, so the second settings --json
// sees tune 3 and kfs false only if the set commands stored them where later runs with that
// directory read them back.
TEST(Cli, SettingsDefaultsThenKeptAcrossRuns) {
    test::TempDir tmp;
    auto first = nlohmann::json::parse(Cli(tmp.path(), "settings --json").out);
    EXPECT_EQ(first["tune"], 7);
    EXPECT_EQ(first["sdtex"], true);
    EXPECT_EQ(first["mask1"], 0);
    ASSERT_EQ(Cli(tmp.path(), "settings set tune 3").code, 0);
    ASSERT_EQ(Cli(tmp.path(), "settings set kfs off").code, 0);
    auto again = nlohmann::json::parse(Cli(tmp.path(), "settings --json").out);
    EXPECT_EQ(again["tune"], 3);
    EXPECT_EQ(again["kfs"], false);
}

// Maps path to SHA-256 for the manifest rows in the given state that are not overwritten and have
// a hash. Columns are tab separated: path, size, sha256, state, overwritten. For example,
// "a.txt\t10\tab12\tdeleted\tno" with state "deleted" gives m["a.txt"] = "ab12", while the same
// row with "yes" in the last column is skipped.
std::map<std::string, std::string> ManifestSha(const std::string& name, const std::string& state) {
    std::map<std::string, std::string> m;
    std::ifstream in(test::FixturePath(name));
    std::string line;
    // The first line is the column header and is dropped.
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string path, size, sha, st, over;
        std::getline(ls, path, '\t');
        std::getline(ls, size, '\t');
        std::getline(ls, sha, '\t');
        std::getline(ls, st, '\t');
        std::getline(ls, over, '\t');
        // A short row leaves the missing fields empty, so it fails the state test; "-" in the hash
        // column marks a file with no bytes to compare.
        if (st == state && over == "no" && sha != "-") m[path] = sha;
    }
    return m;
}

TEST(Cli, ScanAndRecoverTheDemoImage) {
    test::TempDir tmp;
    const std::string img = test::FixtureImage("demo.img", tmp.path());
    ASSERT_FALSE(img.empty());
    const CliRun scan = Cli(tmp.path(), "scan --json " + Quote(img));
    ASSERT_EQ(scan.code, 0);
    const auto found = nlohmann::json::parse(scan.out);
    const auto want = ManifestSha("demo.manifest.tsv", "deleted");
    // Only the count is compared: the scan must list as many files as the manifest has deleted,
    // unoverwritten files with a hash.
    EXPECT_EQ(found.size(), want.size());

    const fs::path out = tmp.path() / "out";
    const CliRun rec = Cli(tmp.path(), "recover -q --all -o " + Quote(out.string()) + " " + Quote(img));
    ASSERT_EQ(rec.code, 0) << rec.out;
    std::size_t matched = 0;
    // Every regular file written must hash to one of the wanted files. matched counts such files,
    // so reaching want.size() needs as many written files as wanted entries, each one known.
    for (const auto& e : fs::recursive_directory_iterator(out)) {
        if (!e.is_regular_file()) continue;
        std::ifstream f(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        const std::string sha = test::Sha256Hex(ss.str());
        bool known = false;
        for (const auto& [path, s] : want)
            known = known || s == sha;
        EXPECT_TRUE(known) << e.path();
        matched += known;
    }
    EXPECT_EQ(matched, want.size());

    // Recovering again never overwrites: the second copies get free names.
    ASSERT_EQ(Cli(tmp.path(), "recover -q --all -o " + Quote(out.string()) + " " + Quote(img)).code, 0);
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(out))
        files += e.is_regular_file();
    // Exactly twice as many files shows that each first copy stayed and a second copy was added
    // next to it under another name.
    EXPECT_EQ(files, 2 * want.size());
}

// Volumes with a zeroed boot sector, MFT record 0 or $Bitmap: the command line finds what
// it finds on the sound image, with the exit code of a sound image.
TEST(Cli, DamagedSystemAreasStillGiveTheFiles) {
    // The damaged images are built by the fixture script into the temporary folder, alongside
    // sound copies made the same way, so each pair differs only in the zeroed area.
    test::TempDir tmp;
    const std::string cmd =
        "'" + test::FixturePath("damaged.sh").string() + "' " + Quote(tmp.path().string()) +
        " ntfs fat32 ntfs_zero_boot ntfs_zero_mft0 ntfs_zero_bitmap fat32_zero_boot >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Returns the sorted (folder + name, size) pairs a scan lists and hands back its exit code
    // through code. Empty output is read as an empty array, so a scan that prints nothing yields
    // an empty list and the comparison fails, where parsing would otherwise throw.
    const auto listed = [&](const std::string& name, int& code) {
        const CliRun r = Cli(tmp.path(), "scan -q --json " + Quote((tmp.path() / (name + ".img")).string()));
        code = r.code;
        std::vector<std::pair<std::string, std::int64_t>> files;
        for (const auto& f : nlohmann::json::parse(r.out.empty() ? "[]" : r.out))
            files.emplace_back(f["folder"].get<std::string>() + f["name"].get<std::string>(),
                               f["size"].get<std::int64_t>());
        // Sorting makes the comparison ignore the order in which each image lists its files.
        std::sort(files.begin(), files.end());
        return files;
    };
    for (const auto& [damaged, sound] : {std::pair{"ntfs_zero_boot", "ntfs"},
                                         {"ntfs_zero_mft0", "ntfs"},
                                         {"ntfs_zero_bitmap", "ntfs"},
                                         {"fat32_zero_boot", "fat32"}}) {
        SCOPED_TRACE(damaged);
        int soundCode = -1, code = -1;
        const auto want = listed(sound, soundCode);
        // A sound image with files makes sure the equality below is not two empty lists.
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(listed(damaged, code), want);
        EXPECT_EQ(code, soundCode);
    }
}

TEST(CliSmart, TypesChooseWhatIsCarvedAndRecoveredFilesMatchTheOriginals) {
    test::TempDir tmp;
    const std::string img = test::FixtureImage("carve_fat32.img", tmp.path());
    ASSERT_FALSE(img.empty());
    // Unknown type names, a mask with bit 32 set (wider than 32 bits), and --types without --mode
    // smart are each usage errors.
    EXPECT_EQ(Cli(tmp.path(), "scan --mode smart --types sideways " + Quote(img)).code, 2);
    EXPECT_EQ(Cli(tmp.path(), "scan --mode smart --types 0x1FFFFFFFF " + Quote(img)).code, 2);
    EXPECT_EQ(Cli(tmp.path(), "scan --types images " + Quote(img)).code, 2);

    struct Case {
        const char* types;
        std::vector<std::string> extensions; // of the deleted files carved, sorted
    };
    // Types can be given as a group name, as a comma list in any letter case, or as a hex bit
    // mask; the mask 0x7000 sets three bits and selects exactly three extensions.
    const Case cases[] = {
        {"images", {"BMP", "GIF", "JPG", "PNG"}},
        {"pdf,7z,ARJ", {"7Z", "ARJ", "PDF"}},
        {"office", {"DOC", "DOCX", "PPT", "PPTX", "XLS", "XLSX"}},
        {"0x7000", {"ODP", "ODS", "ODT"}},
    };
    for (const Case& c : cases) {
        const CliRun r =
            Cli(tmp.path(), std::string("scan -q --json --mode smart --types ") + c.types + " " + Quote(img));
        ASSERT_EQ(r.code, 0) << c.types;
        std::vector<std::string> got;
        for (const auto& f : nlohmann::json::parse(r.out)) {
            EXPECT_EQ(f["source_name"], "carved");
            const std::string name = f["name"];
            // The extension is what follows the first dot; a name without a dot gives npos + 1 ==
            // 0 and so the whole name.
            const std::string ext = name.substr(name.find('.') + 1);
            got.push_back(ext);
            // Whole files; compound files and ARJ have no check.
            const bool checked = ext != "DOC" && ext != "XLS" && ext != "PPT" && ext != "ARJ";
            EXPECT_EQ(f["content"], checked ? "verified" : "unchecked") << name;
            EXPECT_TRUE(f["content_damage"].is_null()) << name;
            // Files carved whole are rated at the full condition of 100.
            EXPECT_EQ(f["condition_value"], 100) << name;
        }
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.extensions) << c.types;
    }

    // Recovered through the normal recovery path, byte for byte.
    const fs::path out = tmp.path() / "out";
    // Only pdf, rar and 7z are carved here, and the check expects exactly three files written flat
    // into out, each one byte for byte a deleted file of the manifest.
    const CliRun rec = Cli(tmp.path(), "recover -q --mode smart --types pdf,rar,7z --all -o " +
                                           Quote(out.string()) + " " + Quote(img));
    ASSERT_EQ(rec.code, 0) << rec.out;
    const auto want = ManifestSha("carve_fat32.manifest.tsv", "deleted");
    std::size_t files = 0;
    // A plain directory_iterator: any subfolder would count as an entry and fail both the hash
    // check and the count.
    for (const auto& e : fs::directory_iterator(out)) {
        std::ifstream f(e.path(), std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        const std::string sha = test::Sha256Hex(ss.str());
        EXPECT_TRUE(std::any_of(want.begin(), want.end(), [&](const auto& w) { return w.second == sha; }))
            << e.path();
        ++files;
    }
    EXPECT_EQ(files, 3u);
}

// A picture cut short is carved, rated by the rows that decode, and can be hidden.
TEST(CliSmart, ACutPictureIsDamagedAndCanBeHidden) {
    test::TempDir tmp;
    const std::string fixture = test::FixtureImage("carve_fat32.img", tmp.path());
    ASSERT_FALSE(fixture.empty());
    // The fixture's deleted flower.jpg (offset 828928, 32764 bytes), its second half gone.
    std::ifstream in(fixture, std::ios::binary);
    // The picture is read from the fixture's own bytes at its known offset.
    std::string jpeg(32764, '\0');
    in.seekg(828928);
    in.read(jpeg.data(), static_cast<std::streamsize>(jpeg.size()));
    std::string image(1 << 20, '\0');
    // Only the first half, 16382 of 32764 bytes, is copied to offset 4096 in an otherwise zeroed 1
    // MiB image.
    image.replace(4096, jpeg.size() / 2, jpeg, 0, jpeg.size() / 2);
    // Other bytes over the rest of it, up to an end marker.
    std::uint32_t x = 12345;
    // Pseudo-random bytes fill from 20478 (4096 + 16382) up to 24096, so nothing of the real
    // picture's second half remains.
    for (std::size_t i = 4096 + jpeg.size() / 2; i < 4096 + 20000; ++i) {
        x = x * 1103515245u + 12345u;
        image[i] = static_cast<char>(x >> 24);
    }
    // FF D9 is the JPEG end-of-image marker, placed at 24096 so the carver finds an end and keeps
    // the file, damaged, instead of dropping it.
    image.replace(4096 + 20000, 2, "\xFF\xD9");
    const fs::path img = tmp.path() / "cut.img";
    std::ofstream(img, std::ios::binary) << image;

    const CliRun r = Cli(tmp.path(), "scan -q --json --mode smart --types jpg " + Quote(img.string()));
    ASSERT_EQ(r.code, 0) << r.out;
    const auto files = nlohmann::json::parse(r.out);
    ASSERT_EQ(files.size(), 1u) << r.out;
    EXPECT_EQ(files[0]["content"], "damaged");
    const std::string damage = files[0]["content_damage"];
    // The damage text counts against 360, the row count of this picture, which the preview test
    // below reports as 480 x 360.
    EXPECT_TRUE(damage.starts_with("JPEG ") && damage.ends_with(" of 360")) << damage;
    EXPECT_LT(files[0]["condition_value"].get<int>(), 100);
    EXPECT_NE(
        Cli(tmp.path(), "scan -q --mode smart --types jpg " + Quote(img.string())).out.find("Damaged: JPEG"),
        std::string::npos);
    // With the only file damaged, hiding damaged files leaves nothing to list, which gives exit 1.
    EXPECT_EQ(Cli(tmp.path(), "scan -q --mode smart --types jpg --hide-damaged " + Quote(img.string())).code,
              1)
        << "nothing left to list";
}

TEST(CliSmart, AWholeDiskImageIsCarvedWithItsUnallocatedStretches) {
    test::TempDir tmp;
    const std::string img = test::FixtureImage("mbr_disk.img", tmp.path());
    ASSERT_FALSE(img.empty());
    // The two partitions and the two stretches over 8 MiB that no partition holds.
    const CliRun r = Cli(tmp.path(), "scan --json --mode smart --types images " + Quote(img), true);
    ASSERT_EQ(r.code, 0);
    std::size_t scans = 0;
    // Each search starts one byte past the previous hit, so every occurrence of the log line is
    // counted once.
    for (std::size_t at = r.out.find("Using SmartScan"); at != std::string::npos;
         at = r.out.find("Using SmartScan", at + 1))
        ++scans;
    // Four SmartScans: one per partition and one per unallocated stretch over 8 MiB.
    EXPECT_EQ(scans, 4u) << r.out;
}

} // namespace
} // namespace dorvane

// Listing by type and filter, and previews.
namespace dorvane {
namespace {

// A trailing newline adds no empty last line; a carriage return stays part of its line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Only whole lines match; a line that merely contains the text does not count.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The sizes of the files a scan lists as JSON, sorted; they tell the fixture's files
// apart where a deleted FAT name lost its first letter.
std::vector<std::int64_t> ListedSizes(const fs::path& dir, const std::string& args) {
    const CliRun r = Cli(dir, "scan -q --json " + args);
    // Exit 1 means no file passed the options, and the output is still parsed: the cases that
    // expect no sizes rely on it being an empty JSON array then.
    if (r.code != 0 && r.code != 1) ADD_FAILURE() << args << ": exit " << r.code;
    std::vector<std::int64_t> sizes;
    for (const auto& f : nlohmann::json::parse(r.out))
        sizes.push_back(f["size"].get<std::int64_t>());
    // Sorted so comparisons ignore listing order; equal sizes stay as duplicates.
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

TEST(CliList, CategoriesAndGroupsOfTheFat12Fixture) {
    test::TempDir tmp;
    const std::string img = Quote(test::FixtureImage("fat12.img", tmp.path()));
    ASSERT_NE(img, "''");

    // Every listed file carries its categories and type group.
    const auto all = nlohmann::json::parse(Cli(tmp.path(), "scan -q --json " + img).out);
    ASSERT_FALSE(all.empty());
    std::map<std::string, std::string> groupOf;
    for (const auto& f : all) {
        // Every file carries exactly one category in the fixture.
        ASSERT_EQ(f["categories"].size(), 1u) << f["name"];
        groupOf[f["name"]] = f["group"];
        const std::string name = f["name"];
        if (name.ends_with(".txt") || name.ends_with(".TXT")) {
            EXPECT_EQ(f["categories"][0], "Documents") << name;
            EXPECT_EQ(f["group"], "Text Documents") << name;
        }
    }
    // The names beginning with '_' are deleted short names whose first letter was lost; the GIF's
    // long Unicode name is listed whole.
    EXPECT_EQ(groupOf["_oliday.jpg"], "JPEG Standard Graphics");
    EXPECT_EQ(groupOf["Ünïcödé Фото.gif"], "GIF graphics");
    EXPECT_EQ(groupOf["_ONFIG.SYS"], "Other Files");

    // Names of the table, letter case aside.
    EXPECT_EQ(ListedSizes(tmp.path(), "--category 'PHOTOS AND IMAGES' " + img),
              (std::vector<std::int64_t>{4000, 5226, 32764}));
    EXPECT_EQ(ListedSizes(tmp.path(), "--group 'jpeg standard graphics' " + img),
              (std::vector<std::int64_t>{4000, 32764}));
    EXPECT_EQ(ListedSizes(tmp.path(), "--category 'uncategorized files' " + img),
              (std::vector<std::int64_t>{350}));
    // The fixture has no archives, so the filter leaves nothing and the exit is 1.
    EXPECT_EQ(Cli(tmp.path(), "scan -q --category Archives " + img).code, 1);

    // The overwritten files of the fixture, and the filter's hiding them.
    const std::size_t shown = ListedSizes(tmp.path(), img).size();
    // The fixture has three overwritten files, so hiding them leaves three fewer.
    EXPECT_EQ(ListedSizes(tmp.path(), "--hide-overwritten " + img).size(), shown - 3);

    const CliRun csv = Cli(tmp.path(), "scan -q --csv --group 'GIF graphics' " + img);
    ASSERT_EQ(csv.code, 0);
    const auto rows = Lines(csv.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].ends_with(",categories,group,disk_name,disk_folder,time_zone,content,content_damage"))
        << rows[0];
    // The GIF has no recycle-bin name or folder, so those two fields are empty; the damage column
    // is empty too, hence the trailing comma.
    EXPECT_TRUE(rows[1].ends_with(",Photos and Images,GIF graphics,,,local,unchecked,")) << rows[1];
}

// A file the recycle bin's index named carries the name it has on the disk as well.
TEST(CliList, RecycleBinFilesKeepTheirNamesOnDisk) {
    test::TempDir tmp;
    const std::string img = Quote(test::FixtureImage("fat32_bins.img", tmp.path()));
    ASSERT_NE(img, "''");
    const auto all = nlohmann::json::parse(Cli(tmp.path(), "scan -q --json " + img).out);
    std::map<std::string, nlohmann::json> byName;
    for (const auto& f : all)
        byName[f["name"]] = f;
    const auto& budget = byName["Budget 2004.xls"];
    // substr(1) skips the drive letter, so the check does not depend on which letter the volume
    // was given.
    EXPECT_EQ(budget["folder"].get<std::string>().substr(1),
              ":\\Documents and Settings\\Ann\\My Documents\\");
    EXPECT_EQ(budget["disk_name"], "Dc1.xls");
    EXPECT_EQ(budget["disk_folder"].get<std::string>().substr(1), ":\\RECYCLER\\S-1-5-21-7-8-9-1000\\");
    EXPECT_EQ(byName["Flower in the garden.jpg"]["disk_name"], "_RA1B2C3.jpg");
    // With its index unreadable the file keeps its on-disk name as its name, and disk_name stays
    // null.
    EXPECT_TRUE(byName["_RBAD001.txt"]["disk_name"].is_null()); // its index is damaged

    const CliRun csv = Cli(tmp.path(), "scan -q --csv --name 'Shopping list' " + img);
    const auto rows = Lines(csv.out);
    ASSERT_EQ(rows.size(), 2u);
    // A plain word matches part of the name; the one row carries the on-disk name Dc2.txt between
    // commas.
    EXPECT_NE(rows[1].find(",Dc2.txt,"), std::string::npos) << rows[1];
    EXPECT_TRUE(rows[1].ends_with(":\\RECYCLER\\S-1-5-21-7-8-9-1000\\,local,unchecked,")) << rows[1];
}

// A floppy made with mkfs.fat and mtools: deleted files of known sizes and days, some
// temporary by name or folder.
std::string MakeFilterImage(const fs::path& dir) {
    const fs::path src = dir / "src";
    fs::create_directories(src);
    struct File {
        const char* name;
        std::size_t size;
        const char* time;
    };
    const File files[] = {{"plain.txt", 2048, "2021-03-05 00:00:00"},
                          {"report_temp.doc", 100, "2021-03-04 12:00:00"},
                          {"setup.tmp", 10, "2021-03-05 10:00:00"},
                          {"notes.txt", 3000, "2021-03-06 08:00:00"},
                          {"keep.txt", 500, "2021-03-05 10:00:00"}};
    std::string touch;
    for (const File& f : files) {
        // Each file is filled with 'x' to exactly its size, so the listed sizes tell the five
        // files apart.
        std::ofstream(src / f.name) << std::string(f.size, 'x');
        // The times are set on the source files; every step is chained with &&, so one failure
        // fails the whole command.
        touch += std::string(" && touch -d '") + f.time + "' '" + (src / f.name).string() + "'";
    }
    const std::string img = (dir / "filter.img").string();
    const std::string i = " -i '" + img + "' ";
    const std::string s = src.string() + "/";
    // UTC: the FAT entries then hold the times as written above.
    const std::string cmd =
        "export TZ=UTC MTOOLS_SKIP_CHECK=1; mkfs.fat -C '" + img + "' 1440 >/dev/null" + touch + " && mmd" +
        i + "::/Temp ::/Tmpfiles && mcopy -m" + i + "'" + s + "plain.txt' '" + s + "report_temp.doc' '" + s +
        "setup.tmp' :: && mcopy -m" + i + "'" + s + "notes.txt' ::/Temp && mcopy -m" + i + "'" + s +
        "keep.txt' ::/Tmpfiles && mdel" + i +
        "::/plain.txt ::/report_temp.doc ::/setup.tmp ::/Temp/notes.txt ::/Tmpfiles/keep.txt";
    // An empty path tells the caller that the tools failed or are missing.
    if (std::system(cmd.c_str()) != 0) return {};
    return img;
}

TEST(CliList, FilterOptionsTestLikeTheFilter) {
    test::TempDir tmp;
    const std::string made = MakeFilterImage(tmp.path());
    // GTEST_FAIL returns from the test, so nothing below runs without an image.
    if (made.empty()) GTEST_FAIL() << "mkfs.fat or mtools unavailable";
    // The leading space lets the image be appended straight after the options.
    const std::string img = " " + Quote(made);
    using Sizes = std::vector<std::int64_t>;
    // All five deleted files are listed before any filter applies.
    ASSERT_EQ(ListedSizes(tmp.path(), img), (Sizes{10, 100, 500, 2048, 3000}));

    const struct {
        const char* args;
        Sizes sizes;
    } cases[] = {
        // A plain word is a part of the name, a pattern the whole name; letter case aside,
        // and the folder does not count.
        {"--name TEMP", {100}},
        {"--name .Txt", {500, 2048, 3000}},
        {"--name '*.TXT'", {500, 2048, 3000}},
        {"--name '?lain*'", {2048}},
        {"--name '*temp'", {}},
        {"--name '*.tmp' --name EEP", {10, 500}}, // keep.txt, deleted: _eep.txt
        // Strict comparisons: 2048 bytes is neither above nor below 2K.
        {"--min-size 2K", {3000}},
        {"--max-size 2K", {10, 100, 500}},
        {"--max-size 2048", {10, 100, 500}},
        {"--min-size 0", {10, 100, 500, 2048, 3000}},
        // A file of midnight exactly is not after that day's start; the --before day
        // itself never passes.
        {"--after 2021-03-05", {10, 500, 3000}},
        {"--before 2021-03-05", {100}},
        {"--after 2021-03-04 --before 2021-03-06", {10, 100, 500, 2048}},
        {"--after 2021-03-07", {}},
        // TEMP in the name or folder, TMP in the name; TMP in the folder alone stays.
        {"--hide-temporary", {500, 2048}},
        {"--hide-temporary --name .txt --after 2021-03-05", {500}},
        {"--group 'text documents' --max-size 1K", {500}},
        {"--category documents --min-size 99", {100, 500, 2048, 3000}},
    };
    // Worked against the files: --after 2021-03-05 keeps setup.tmp (10) and keep.txt (500) at
    // 10:00 and notes.txt (3000) on the 6th, but not plain.txt (2048) at midnight exactly.
    // --hide-temporary drops report_temp.doc (TEMP in the name), setup.tmp (TMP in the name) and
    // notes.txt (folder Temp), and keeps plain.txt and keep.txt, whose folder Tmpfiles has TMP
    // only.
    for (const auto& c : cases)
        EXPECT_EQ(ListedSizes(tmp.path(), std::string(c.args) + img), c.sizes) << c.args;
    // No file lies after the 7th, so the exit code is 1, as for any empty listing.
    EXPECT_EQ(Cli(tmp.path(), "scan -q --after 2021-03-07" + img).code, 1);
}

// Name and size of each file scan lists with args.
std::multiset<std::pair<std::string, std::int64_t>> ListedFiles(const fs::path& dir,
                                                                const std::string& args) {
    // A multiset, since two files may share name and size and each must count.
    std::multiset<std::pair<std::string, std::int64_t>> files;
    for (const auto& f : nlohmann::json::parse(Cli(dir, "scan -q --json " + args).out))
        files.emplace(f["name"].get<std::string>(), f["size"].get<std::int64_t>());
    return files;
}

// Only file names and sizes count, so the folders recover writes under out do not affect the
// comparison.
std::multiset<std::pair<std::string, std::int64_t>> FilesBelow(const fs::path& folder) {
    std::multiset<std::pair<std::string, std::int64_t>> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files.emplace(e.path().filename().string(), static_cast<std::int64_t>(e.file_size()));
    return files;
}

// recover --all and preview take scan's selection options and keep the files scan lists.
TEST(CliList, RecoverAndPreviewSelectAsScanLists) {
    test::TempDir tmp;
    const std::string made = MakeFilterImage(tmp.path());
    if (made.empty()) GTEST_FAIL() << "mkfs.fat or mtools unavailable";
    const std::string img = " " + Quote(made);
    const std::string bins = " " + Quote(test::FixtureImage("fat32_bins.img", tmp.path()));
    // The image field refers to img and bins, which outlive the array.
    const struct {
        const std::string& image;
        const char* args;
    } cases[] = {
        {img, "--name '*.txt' --hide-temporary"},
        {img, "--min-size 100 --before 2021-03-06"},
        {img, "--category documents --name '_*'"},
        {img, "--name report"},
        {bins, "--name '*.txt'"},
        {bins, "--category 'photos and images'"},
        {bins, "--name 2004 --min-size 5K"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const auto listed = ListedFiles(tmp.path(), c.args + c.image);
        EXPECT_FALSE(listed.empty()) << c.args;
        const fs::path out = tmp.path() / ("out" + std::to_string(n++));
        const CliRun rec =
            Cli(tmp.path(), "recover -q --all -o " + Quote(out.string()) + " " + c.args + c.image);
        EXPECT_EQ(rec.code, 0) << c.args;
        // Recover must write exactly the files scan lists, under the same names, lost first letter
        // included.
        EXPECT_EQ(FilesBelow(out), listed) << c.args;
    }
    // --name alone is a selection too, one value each time: what follows is a target, the
    // second image as well.
    const std::string fat12 = " " + Quote(test::FixtureImage("fat12.img", tmp.path()));
    const fs::path out = tmp.path() / "byname";
    // --name takes one value, so both images after it are targets and files are chosen from each.
    EXPECT_EQ(Cli(tmp.path(), "recover -q -o " + Quote(out.string()) + " --name eep" + img + fat12).code, 0);
    EXPECT_EQ(FilesBelow(out), ListedFiles(tmp.path(), "--name eep" + img + fat12));
    EXPECT_EQ(FilesBelow(out).size(), 2u); // _eep.txt, and "Deep file" of fat12.img
    const CliRun one = Cli(tmp.path(), "preview -q --name '?eep.txt'" + img + fat12);
    EXPECT_EQ(one.code, 0);
    // With a match in each image, preview shows the one from the first image given.
    EXPECT_TRUE(one.out.starts_with("C:\\Tmpfiles\\_eep.txt, 500 bytes")) << one.out;
    // preview shows the first file the same options keep.
    const CliRun p = Cli(tmp.path(), "preview -q --hex --name '*.txt' --min-size 2500" + img);
    EXPECT_EQ(p.code, 0);
    EXPECT_NE(p.out.find("3000 bytes"), std::string::npos) << p.out;
    EXPECT_EQ(p.out.find("first of"), std::string::npos) << p.out;
}

TEST(CliList, BadListOptionsAreUsageErrors) {
    test::TempDir tmp;
    const std::string img = " " + Quote(test::FixtureImage("fat12.img", tmp.path()));
    const struct {
        const char* args;
        const char* says;
    } cases[] = {
        {"--category Pictures", "unknown category \"Pictures\""},
        {"--group JPEG", "unknown type group \"JPEG\""},
        {"--category Documents --group 'Text Documents'", "not both"},
        {"--min-size 1K --max-size 2M", "not both"},
        {"--min-size -5", "not a size"},
        {"--max-size 12Q", "not a size"},
        {"--min-size 99999999999G", "not a size"},
        {"--after 2024-13-01", "not a day"},
        {"--before 1979-12-31", "not a day"},
        {"--after 2024-02-30", "not a day"},
        {"--after 2024-03-02 --before 2024-03-02", "no day lies"},
        {"--name ''", "takes a pattern"},
    };
    // Each bad option is a usage error whose message names the fault, such as a day that does not
    // exist, a size that overflows, or two bounds on the same day that leave no day strictly
    // between them.
    for (const auto& c : cases) {
        const CliRun r = Cli(tmp.path(), std::string("scan -q ") + c.args + img, true);
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
    }
    // The categories are named in the message.
    EXPECT_NE(Cli(tmp.path(), "scan -q --category x" + img, true).out.find("Photos and Images"),
              std::string::npos);
}

TEST(CliPreview, DeletedJpegShowsItsSizeAndCamera) {
    test::TempDir tmp;
    const std::string img = " " + Quote(test::FixtureImage("fat12.img", tmp.path()));
    const CliRun r = Cli(tmp.path(), "preview -q --name '?oliday.jpg'" + img);
    ASSERT_EQ(r.code, 0) << r.out;
    const auto lines = Lines(r.out);
    ASSERT_FALSE(lines.empty());
    // The first line gives path, size and condition; the deleted name has '_' for its lost first
    // letter.
    EXPECT_EQ(lines[0], "C:\\Photos\\_oliday.jpg, 32764 bytes, Excellent");
    EXPECT_TRUE(Has(lines, "Detected format: JPEG")) << r.out;
    EXPECT_TRUE(Has(lines, "Image Dimensions: 480 x 360")) << r.out;
    EXPECT_TRUE(Has(lines, "Camera: Canon Canon PowerShot S40")) << r.out;
    EXPECT_TRUE(Has(lines, "Date: 2003:12:14 12:01:44")) << r.out;
}

// The dump's layout written out here from the original file's bytes.
std::vector<std::string> ExpectedDump(const std::string& bytes) {
    // At most the first 1024 bytes are dumped, 16 per line, so at most 64 lines.
    std::vector<std::string> lines;
    const std::size_t n = std::min<std::size_t>(bytes.size(), 1024);
    for (std::size_t at = 0; at < n; at += 16) {
        char buf[24];
        // The offset is printed as at least three hex digits followed by a colon; the last line of
        // 1024 bytes starts at 0x3f0, so three digits are enough.
        std::snprintf(buf, sizeof buf, "%3.3zx:", at);
        std::string line = buf, text;
        for (std::size_t i = at; i < at + 16; ++i) {
            if (i >= n) {
                // Three spaces stand in for each byte past the end, keeping the text column
                // aligned; the text itself is not padded.
                line += "   ";
                continue;
            }
            const auto b = static_cast<unsigned char>(bytes[i]);
            std::snprintf(buf, sizeof buf, " %2.2x", b);
            line += buf;
            // A zero byte shows as a space, other control bytes and bytes above 126 as '.', and
            // printable ASCII as itself; in the first line below ff shows '.' and 00 a space.
            text += b == 0 ? ' ' : b < 32 || b > 126 ? '.' : static_cast<char>(b);
        }
        lines.push_back(line + "  " + text);
    }
    return lines;
}

TEST(CliPreview, HexDumpOfTheDeletedJpeg) {
    test::TempDir tmp;
    const std::string img = " " + Quote(test::FixtureImage("fat12.img", tmp.path()));
    const CliRun r = Cli(tmp.path(), "preview -q --hex --name '?OLIDAY.JPG'" + img);
    ASSERT_EQ(r.code, 0);
    auto lines = Lines(r.out);
    // The 32764-byte picture is cut at 1024 bytes: one heading line, then 64 dump lines.
    ASSERT_EQ(lines.size(), 65u); // the file line, then 64 of 16 bytes
    lines.erase(lines.begin());
    // holiday.jpg was a copy of this picture (same sha256 in the manifest).
    std::ifstream in(test::FixturePath("data/flower.jpg"), std::ios::binary);
    std::stringstream original;
    original << in.rdbuf();
    EXPECT_EQ(lines, ExpectedDump(original.str()));
    EXPECT_EQ(lines[0], "000: ff d8 ff e0 00 10 4a 46 49 46 00 01 01 01 00 48  .... .JFIF ... H");

    // A short file ends in a part line: three spaces for each missing byte.
    const CliRun config = Cli(tmp.path(), "preview -q --hex --name '?onfig.sys'" + img);
    ASSERT_EQ(config.code, 0);
    const auto dump = Lines(config.out);
    // 350 bytes give 21 full lines (336 bytes) plus one of 14 bytes, 22 lines in all.
    ASSERT_EQ(dump.size(), 1u + 22u); // 350 bytes
    // The part line starts at 336, which is 0x150.
    EXPECT_TRUE(dump.back().starts_with("150:")) << dump.back();
    // "150:" (4 characters), 14 bytes at 3 each (42), 2 missing bytes at 3 each (6), 2 separating
    // spaces and 14 text characters: 68.
    EXPECT_EQ(dump.back().size(), 4u + 14 * 3 + 2 * 3 + 2 + 14) << dump.back();
}

TEST(CliPreview, ResultsOtherThanAPicture) {
    test::TempDir tmp;
    const std::string img = " " + Quote(test::FixtureImage("fat12.img", tmp.path()));

    // Several match: the first the scan lists is shown, and the count is told.
    const auto all = nlohmann::json::parse(Cli(tmp.path(), "scan -q --json" + img).out);
    std::string first;
    std::size_t txt = 0;
    for (const auto& f : all) {
        const std::string name = f["name"];
        if (!name.ends_with(".txt") && !name.ends_with(".TXT")) continue;
        // The first .txt in the scan's order, with its folder, is the one preview must show.
        if (first.empty()) first = f["folder"].get<std::string>() + name;
        ++txt;
    }
    ASSERT_GT(txt, 1u);
    const CliRun text = Cli(tmp.path(), "preview -q --name '*.txt'" + img);
    ASSERT_EQ(text.code, 0);
    const auto lines = Lines(text.out);
    ASSERT_GT(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with(first + ", ")) << lines[0];
    EXPECT_TRUE(lines[0].ends_with("(the first of " + std::to_string(txt) + " files that match)"))
        << lines[0];
    // The line after the heading shows the start of the file's text.
    EXPECT_TRUE(lines[1].starts_with("minutes line 00000:")) << lines[1];

    // fake.jpg holds no picture: no method takes it unless the dump is asked for.
    const CliRun fake = Cli(tmp.path(), "preview -q --name '?ake.jpg'" + img);
    // With no method for its content the exit is 1, while the hex dump always works and shows the
    // full 64 lines.
    EXPECT_EQ(fake.code, 1);
    EXPECT_TRUE(Has(Lines(fake.out), "No previewer available for this file")) << fake.out;
    EXPECT_EQ(Lines(Cli(tmp.path(), "preview -q --hex --name '?ake.jpg'" + img).out).size(), 1u + 64u);

    // The zero-length deleted file is only selected under --zero; it yields "Empty file" and exit
    // 1.
    const CliRun empty = Cli(tmp.path(), "preview -q --zero --name zero-deleted.txt" + img);
    EXPECT_EQ(empty.code, 1);
    EXPECT_TRUE(Has(Lines(empty.out), "Empty file")) << empty.out;

    // No match gives 1; preview with a target but no --name gives a usage error, 2.
    EXPECT_EQ(Cli(tmp.path(), "preview -q --name nosuch.txt" + img).code, 1);
    EXPECT_EQ(Cli(tmp.path(), "preview -q" + img).code, 2);
}

} // namespace
} // namespace dorvane
