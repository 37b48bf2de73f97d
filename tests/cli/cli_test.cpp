// dorvane-cli from the outside: exit codes, JSON, settings kept across runs, and a
// recovery checked against the fixture manifest.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <sys/wait.h>

#include "support/Sha256.h"
#include "support/TempDir.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;

struct CliRun {
    int code = -1;
    std::string out;
};

// Runs the CLI with its config in dir; stdout captured, stderr dropped.
CliRun Cli(const fs::path& dir, const std::string& args) {
    const std::string cmd = "XDG_CONFIG_HOME='" + (dir / "config").string() + "' HOME='" + dir.string() +
                            "' '" + DORVANE_CLI + "' " + args + " 2>/dev/null </dev/null";
    CliRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

TEST(Cli, UsageAndInputErrorsHaveTheirExitCodes) {
    test::TempDir tmp;
    EXPECT_EQ(Cli(tmp.path(), "--version").code, 0);
    EXPECT_EQ(Cli(tmp.path(), "").code, 2);
    EXPECT_EQ(Cli(tmp.path(), "frobnicate").code, 2);
    EXPECT_EQ(Cli(tmp.path(), "scan --mode sideways x.img").code, 2);
    EXPECT_EQ(Cli(tmp.path(), "drives --no-devices --image /nonexistent.img").code, 3);
    EXPECT_EQ(Cli(tmp.path(), "scan /nonexistent/thing").code, 3);
    EXPECT_EQ(Cli(tmp.path(), "settings set nosuch 1").code, 2);
    EXPECT_EQ(Cli(tmp.path(), "settings set tune 99").code, 2);

    // A drive that could not be scanned is unreadable input, whether it holds random
    // bytes or nothing, and also when -q hides the log.
    const fs::path noise = tmp.path() / "noise.img";
    {
        std::ofstream out(noise, std::ios::binary);
        std::uint32_t x = 12345;
        for (int i = 0; i < 1 << 20; ++i) {
            x = x * 1664525u + 1013904223u;
            out.put(static_cast<char>(x >> 24));
        }
    }
    const fs::path empty = tmp.path() / "empty.img";
    std::ofstream(empty).close();
    for (const fs::path& image : {noise, empty}) {
        EXPECT_EQ(Cli(tmp.path(), "scan " + Quote(image.string())).code, 3) << image;
        EXPECT_EQ(Cli(tmp.path(), "scan -q " + Quote(image.string())).code, 3) << image;
    }
}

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

std::map<std::string, std::string> ManifestSha(const std::string& name, const std::string& state) {
    std::map<std::string, std::string> m;
    std::ifstream in(test::FixturePath(name));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string path, size, sha, st, over;
        std::getline(ls, path, '\t');
        std::getline(ls, size, '\t');
        std::getline(ls, sha, '\t');
        std::getline(ls, st, '\t');
        std::getline(ls, over, '\t');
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
    EXPECT_EQ(found.size(), want.size());

    const fs::path out = tmp.path() / "out";
    const CliRun rec = Cli(tmp.path(), "recover -q --all -o " + Quote(out.string()) + " " + Quote(img));
    ASSERT_EQ(rec.code, 0) << rec.out;
    std::size_t matched = 0;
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
    EXPECT_EQ(files, 2 * want.size());
}

} // namespace
} // namespace dorvane
