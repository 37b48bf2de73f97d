// Black box: `dorvane-cli recover --all` over a real device whose reads fail with EIO
// (tests/fixtures/tools/failing_device.py, a FUSE file; needs root and /dev/fuse). The
// file with the unreadable sector is reported failed, the one whose MFT record cannot be
// read is lost alone, and every other one comes back exact.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

#include "fat/FatTestImage.h"
#include "support/Sha256.h"
#include "support/TempDir.h"

namespace dorvane::test {
namespace {

namespace fs = std::filesystem;

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

// Runs a shell command; its stdout and exit code.
std::pair<int, std::string> Shell(const std::string& cmd) {
    std::string out;
    FILE* p = ::popen((cmd + " </dev/null").c_str(), "r");
    if (!p) return {-1, out};
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    const int status = ::pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The FUSE file, taken down whatever happens to the test.
class FailingDevice {
  public:
    FailingDevice(const std::string& image, const std::string& ranges, const fs::path& at) {
        const auto [code, out] = Shell("python3 " + Quote(FixturePath("tools/failing_device.py").string()) +
                                       " up " + Quote(image) + " " + ranges + " " + Quote(at.string()));
        if (code == 0) path_ = out.substr(0, out.find('\n'));
    }
    ~FailingDevice() {
        if (!path_.empty())
            Shell("python3 " + Quote(FixturePath("tools/failing_device.py").string()) + " down " +
                  Quote(path_));
    }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

TEST(NtfsFailingDevice, RecoverReportsTheFileWithTheBadSectorAndRestoresTheRestExactly) {
    // Only root can mount FUSE here. A CI run as root must have /dev/fuse.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount the failing FUSE device";
    if (!fs::exists("/dev/fuse")) {
        if (std::getenv("CI")) GTEST_FAIL() << "/dev/fuse is missing: the failing-device test cannot run";
        GTEST_SKIP() << "/dev/fuse is missing: the failing-device test cannot run";
    }
    TempDir dir;
    ASSERT_EQ(std::system((Quote(FixturePath("damaged.sh").string()) + " " + Quote(dir.path().string()) +
                           " ntfs_bad > /dev/null")
                              .c_str()),
              0);
    // Two bad sectors: inside deleted /Documents/Meeting minutes January.txt, and the first
    // half of MFT record 90 (deleted /Photos/Ünïcödé Фото.gif), which costs that file only.
    FailingDevice device((dir.path() / "ntfs_bad.img").string(),
                         Quote((dir.path() / "ntfs_bad.ranges").string()), dir.path() / "device.img");
    ASSERT_FALSE(device.Path().empty()) << "the failing device could not be set up";

    const fs::path out = dir.path() / "out";
    const auto [code, log] = Shell("XDG_CONFIG_HOME=" + Quote((dir.path() / "config").string()) + " HOME=" +
                                   Quote(dir.path().string()) + " " + Quote(DORVANE_CLI) + " recover " +
                                   Quote(device.Path()) + " --all -y -o " + Quote(out.string()) + " 2>&1");
    EXPECT_NE(code, 0) << log;
    const std::string minutes = (out / "Documents" / "Meeting minutes January.txt").string();
    EXPECT_EQ(log.find("Restored successfully: " + minutes), std::string::npos) << log;
    EXPECT_NE(log.find("Read Error: " + minutes), std::string::npos) << log;
    EXPECT_NE(log.find(", 1 failed"), std::string::npos) << log;

    int exact = 0;
    for (const ManifestRow& row : LoadManifest("ntfs")) {
        if (row.state != "deleted" || row.Folder() || row.overwritten != "no" || row.size == 0) continue;
        if (row.path == "/Documents/Meeting minutes January.txt" || row.path == "/Photos/Ünïcödé Фото.gif")
            continue;
        const fs::path file = out / fs::path(row.path.substr(1));
        EXPECT_NE(log.find("Restored successfully: " + file.string()), std::string::npos) << row.path;
        EXPECT_EQ(FileSha256Hex(file), row.sha256) << row.path;
        ++exact;
    }
    EXPECT_GE(exact, 8);
}

} // namespace
} // namespace dorvane::test
