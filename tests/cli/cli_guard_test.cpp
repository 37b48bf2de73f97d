// No command line writes into a source, by any path form: the image mounted with ntfs-3g
// through a hard link, reached through a bind mount or a symlink, a report put there, a
// FAT image mounted through a loop device. Real mounts: needs root, FUSE and loop
// devices, and skips where they are missing.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/CliRun.h"
#include "support/Sha256.h"
#include "support/TempDir.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using test::Quote;
using test::Shell;

// What was mounted here is unmounted when the test ends, whatever happened.
class Mounts {
  public:
    ~Mounts() {
        for (auto it = points_.rbegin(); it != points_.rend(); ++it)
            Shell("umount " + Quote(*it) + " 2>/dev/null || umount -l " + Quote(*it) + " 2>/dev/null");
    }
    bool Mount(const std::string& command, const std::string& point) {
        fs::create_directories(point);
        if (Shell(command + " >/dev/null 2>&1").code != 0) return false;
        points_.push_back(point);
        return true;
    }

  private:
    std::vector<std::string> points_;
};

struct CliOut {
    int code = -1;
    std::string err;
};

CliOut Recover(const fs::path& dir, const std::string& args) {
    const fs::path errFile = dir / "stderr.txt";
    const test::CliRun r =
        Shell("XDG_CONFIG_HOME=" + Quote((dir / "config").string()) + " HOME=" + Quote(dir.string()) + " " +
              Quote(DORVANE_CLI) + " recover --all -y " + args + " >/dev/null 2>" + Quote(errFile.string()) +
              " </dev/null");
    std::ifstream in(errFile);
    std::stringstream ss;
    ss << in.rdbuf();
    return {r.code, ss.str()};
}

TEST(CliGuard, NoPathFormWritesIntoTheVolumeBeingRead) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    if (Shell("command -v ntfs-3g >/dev/null && test -c /dev/fuse").code != 0)
        GTEST_SKIP() << "no ntfs-3g or FUSE";
    test::TempDir tmp;
    const fs::path root = tmp.path();
    const std::string ntfs = test::FixtureImage("ntfs.img", root);
    const std::string fat = test::FixtureImage("fat16.img", root);
    ASSERT_FALSE(ntfs.empty());
    ASSERT_FALSE(fat.empty());
    const std::string ntfsSha = test::FileSha256Hex(ntfs), fatSha = test::FileSha256Hex(fat);
    fs::create_hard_link(ntfs, root / "link.img");

    {
        Mounts mounts;
        const std::string mnt = (root / "mnt").string();
        if (!mounts.Mount("ntfs-3g " + Quote((root / "link.img").string()) + " " + Quote(mnt), mnt))
            GTEST_SKIP() << "ntfs-3g cannot mount here";
        // The image's folder seen through a bind mount, and the NTFS volume through another.
        const std::string bind = (root / "bind").string();
        ASSERT_TRUE(mounts.Mount("mount --bind " + Quote(root.string()) + " " + Quote(bind), bind));
        const std::string mntBind = (root / "mntbind").string();
        ASSERT_TRUE(mounts.Mount("mount --bind " + Quote(mnt) + " " + Quote(mntBind), mntBind));
        fs::create_directory_symlink(mnt, root / "sym");
        const std::string loop = (root / "loop").string();
        const bool looped = mounts.Mount("mount -o loop " + Quote(fat) + " " + Quote(loop), loop);

        const std::string safe = (root / "safe").string();
        struct Case {
            std::string args, names;
        };
        std::vector<Case> cases = {
            {"-o " + Quote(mnt + "/out") + " " + Quote(ntfs), mnt},
            {"-o " + Quote(mnt + "/out") + " " + Quote(bind + "/ntfs.img"), mnt},
            {"-o " + Quote(mntBind + "/out") + " " + Quote(ntfs), "a mounted volume of the source"},
            {"-o " + Quote((root / "sym" / "new" / "out").string()) + " " + Quote(ntfs), mnt},
            {"-o " + Quote(safe) + " --report " + Quote(mnt + "/report.xml") + " " + Quote(ntfs), mnt},
            {"-o " + Quote(safe) + " --report " + Quote(bind + "/ntfs.img") + " " + Quote(ntfs), "itself"},
        };
        if (looped) cases.push_back({"-o " + Quote(loop + "/out") + " " + Quote(fat), loop});
        for (const Case& c : cases) {
            const CliOut r = Recover(root, c.args);
            EXPECT_EQ(r.code, 2) << c.args << "\n" << r.err;
            EXPECT_NE(r.err.find(c.names), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("source"), std::string::npos) << r.err;
        }
        EXPECT_FALSE(fs::exists(mnt + "/out"));
        EXPECT_FALSE(fs::exists(mnt + "/report.xml"));
        EXPECT_FALSE(fs::exists(safe));
        // Into a folder beside the image, which is no volume of it, recovery goes on.
        EXPECT_EQ(Recover(root, "-q -o " + Quote(safe) + " " + Quote(ntfs)).code, 0);
        EXPECT_FALSE(fs::is_empty(safe));
    }
    // Unmounted, the images hold what they held.
    EXPECT_EQ(test::FileSha256Hex(ntfs), ntfsSha);
    EXPECT_EQ(test::FileSha256Hex(fat), fatSha);
}

// Every file (and the report) comes out whole under its own name on an ntfs-3g volume,
// which refuses the usual way of renaming without replacing.
TEST(CliGuard, AnNtfs3gTargetGetsEveryFileUnderItsName) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    if (Shell("command -v ntfs-3g >/dev/null && command -v mkntfs >/dev/null && test -c /dev/fuse").code != 0)
        GTEST_SKIP() << "no ntfs-3g or FUSE";
    test::TempDir tmp;
    const fs::path root = tmp.path();
    const std::string fat = test::FixtureImage("fat16.img", root);
    ASSERT_FALSE(fat.empty());
    const std::string scratch = (root / "scratch.img").string();
    ASSERT_EQ(Shell("truncate -s 24M " + Quote(scratch) + " && mkntfs -q -Q -F " + Quote(scratch)).code, 0);
    const std::string plain = (root / "plain").string();
    ASSERT_EQ(Recover(root, "-q -o " + Quote(plain) + " " + Quote(fat)).code, 0);

    Mounts mounts;
    const std::string mnt = (root / "mnt").string();
    if (!mounts.Mount("ntfs-3g " + Quote(scratch) + " " + Quote(mnt), mnt))
        GTEST_SKIP() << "ntfs-3g cannot mount";
    const CliOut r = Recover(root, "-q -o " + Quote(mnt + "/out") + " --report " + Quote(mnt + "/r.xml") +
                                       " " + Quote(fat));
    EXPECT_EQ(r.code, 0) << r.err;
    // The same tree, file by file and hash by hash, as in a plain folder.
    const auto tree = [](const fs::path& top) {
        std::vector<std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(top))
            if (e.is_regular_file())
                files.push_back(fs::relative(e.path(), top).string() + " " + test::FileSha256Hex(e.path()));
        std::sort(files.begin(), files.end());
        return files;
    };
    EXPECT_FALSE(tree(plain).empty());
    EXPECT_EQ(tree(mnt + "/out"), tree(plain));
    EXPECT_TRUE(fs::is_regular_file(mnt + "/r.xml"));
}

} // namespace
} // namespace dorvane
