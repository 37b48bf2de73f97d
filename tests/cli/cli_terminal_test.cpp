// dorvane-cli in a pseudo-terminal of a given width (script(1), stty): the table keeps one
// line per file, the progress line stays one line, and a redirected stdout keeps every
// column while the progress still shows on the terminal.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/CliRun.h"
#include "support/TempDir.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using test::Cli;
using test::CliRun;
using test::Quote;

// Runs the CLI under script(1) in a terminal of cols columns; what the terminal showed.
CliRun InTerminal(const fs::path& dir, std::size_t cols, const std::string& args) {
    const std::string cli = "XDG_CONFIG_HOME='" + (dir / "config").string() + "' HOME='" + dir.string() +
                            "' '" + DORVANE_CLI + "' " + args;
    const std::string inner = "stty cols " + std::to_string(cols) + " rows 40; " + cli;
    return test::Shell("script -qec " + Quote(inner) + " /dev/null </dev/null");
}

std::size_t Columns(const std::string& s) {
    std::size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// The lines as the terminal shows them; with redraws, each drawing apart.
std::vector<std::string> Drawings(const std::string& text) {
    std::vector<std::string> out;
    std::string part;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
            if (!part.empty()) out.push_back(part);
            part.clear();
        } else if (text.compare(i, 3, "\033[K") == 0) {
            i += 2;
        } else {
            part += text[i];
        }
    }
    return out;
}

TEST(CliTerminal, TableAndProgressFitTheWidth) {
    test::TempDir tmp;
    const std::string img = Quote(test::FixtureImage("fat32_bins.img", tmp.path()));
    ASSERT_NE(img, "''");
    const std::size_t files = nlohmann::json::parse(Cli(tmp.path(), "scan -q --json " + img).out).size();
    ASSERT_GT(files, 3u);

    for (const std::size_t cols : {30, 50, 80, 120, 200}) {
        // The table alone: a header and one line per file, none wider than the terminal.
        const CliRun table = InTerminal(tmp.path(), cols, "scan -q " + img);
        EXPECT_EQ(table.code, 0) << cols;
        const auto lines = Drawings(table.out);
        EXPECT_EQ(lines.size(), files + 1) << cols << ":\n" << table.out;
        for (const auto& l : lines)
            EXPECT_LE(Columns(l), cols) << cols << ": " << l;
        // Long folders are shortened in the middle; Modified is the first column to go, Path
        // the last.
        EXPECT_EQ(lines.at(0).find("Modified") != std::string::npos, cols >= 120) << cols << ": " << lines[0];
        EXPECT_EQ(lines.at(0).find("Path") != std::string::npos, cols >= 50) << cols << ": " << lines[0];
        if (cols <= 80) {
            EXPECT_NE(table.out.find("\u2026"), std::string::npos) << cols;
        }

        // stdout to a file: every column there, the progress line on the terminal.
        const fs::path list = tmp.path() / "list.txt";
        const CliRun shown = InTerminal(tmp.path(), cols, "scan " + img + " >" + Quote(list.string()));
        EXPECT_NE(shown.out.find('%'), std::string::npos) << cols << ":\n" << shown.out;
        for (const auto& d : Drawings(shown.out)) {
            if (d.starts_with("[") || (d.size() > 3 && d[3] == '%')) {
                EXPECT_LT(Columns(d), cols) << cols << ": " << d;
            }
        }
        std::ifstream in(list);
        std::string header;
        std::getline(in, header);
        EXPECT_NE(header.find("Modified"), std::string::npos) << cols;
        EXPECT_GT(header.size(), 120u);
    }
    // Off when asked.
    for (const char* off : {"--no-progress", "--quiet"})
        EXPECT_EQ(
            InTerminal(tmp.path(), 80, std::string("scan ") + off + " " + img + " >/dev/null").out.find('%'),
            std::string::npos)
            << off;
}

} // namespace
} // namespace dorvane
