// The manual page and the README keep up with the program: every subcommand and option
// that --help lists is described in both, and the page formats without a warning.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "support/CliRun.h"
#include "support/TempDir.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;

// Two levels above the fixtures folder is taken as the source tree, where docs/ and README.md are
// looked up.
const fs::path kSource = fs::path(DORVANE_FIXTURES) / ".." / "..";

// A file that cannot be opened yields an empty string, which the non-empty check on the page below
// catches.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(CliManual, PagesFormatCleanly) {
    for (const char* name : {"dorvane-cli.1", "dorvane.1"}) {
        const fs::path page = kSource / "docs" / name;
        ASSERT_TRUE(fs::exists(page)) << page;
        // -ww turns on every warning and -z drops the formatted output, so with stderr merged, any
        // text in out is a warning.
        const test::CliRun groff = test::Shell("groff -man -ww -z " + test::Quote(page.string()) + " 2>&1");
        ASSERT_EQ(groff.code, 0) << "groff (package groff-base) is needed: " << groff.out;
        EXPECT_EQ(groff.out, "") << name;
    }
}

TEST(CliManual, EverySubcommandAndOptionIsDescribed) {
    test::TempDir tmp;
    const std::string page = ReadText(kSource / "docs" / "dorvane-cli.1");
    const std::string readme = ReadText(kSource / "README.md");
    ASSERT_FALSE(page.empty());
    // An option starts a line or follows a space or comma, and group 2 is the option alone: "  -o,
    // --output DIR" gives "--output". A hyphen inside a word such as "re-run" does not match.
    const std::regex option(R"((^|[ ,])(--[a-z][a-z-]*))");
    for (const char* sub : {"drives", "scan", "recover", "preview", "settings", "erase"}) {
        EXPECT_NE(page.find(std::string(".B ") + sub), std::string::npos) << sub;
        EXPECT_NE(readme.find(std::string("dorvane-cli ") + sub), std::string::npos) << sub;
        const std::string help = test::Cli(tmp.path(), std::string(sub) + " --help").out;
        std::set<std::string> options;
        for (std::sregex_iterator it(help.begin(), help.end(), option), end; it != end; ++it)
            options.insert((*it)[2]);
        // More than one, since --help itself is always among the matches.
        EXPECT_GT(options.size(), 1u) << help;
        for (const std::string& o : options) {
            if (o == "--help") continue;
            // Each hyphen is escaped for troff, so "--mode" is looked up as "\-\-mode".
            std::string troff; // "-" is "\-" in the page
            for (char c : o)
                troff += c == '-' ? std::string("\\-") : std::string(1, c);
            EXPECT_NE(page.find(troff), std::string::npos) << sub << " " << o << " is not in the manual page";
            // The README is searched for the option as --help prints it, unescaped.
            EXPECT_NE(readme.find(o), std::string::npos) << sub << " " << o << " is not in the README";
        }
    }
}

} // namespace
} // namespace dorvane
