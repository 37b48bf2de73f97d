// What secure erase refuses, and how a run that stops part-way leaves the volume: whole,
// and with its file system back after "erase all".

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "base/MessageIds.h"
#include "erase/CleanSafety.h"
#include "erase/FatTables.h"
#include "erase/VolumeWriter.h"
#include "support/CliRun.h"
#include "support/Sha256.h"
#include "support/TempDir.h"

#include "erase/CleanRecorder.h"

namespace dorvane {
namespace {

namespace fs = std::filesystem;
using test::Quote;

struct Copy {
    test::TempDir dir;
    std::string original;
    std::string image;
    explicit Copy(const std::string& fixture) {
        original = test::FixtureImage(fixture + ".img", dir.path());
        image = (dir.path() / "work.img").string();
        if (!original.empty()) fs::copy_file(original, image);
    }
    std::string Sha() const { return test::FileSha256Hex(image); }
};

// Only the tools' verdicts and the live files: what a stopped run must keep.
int VerifyWhole(const Copy& c, const std::string& manifest, const std::string& mode) {
    const std::string cmd =
        "LC_ALL=C.UTF-8 python3 " +
        Quote((fs::path(DORVANE_FIXTURES) / ".." / "erase" / "verify_erased.py").string()) + " --mode " +
        mode + " --original " + Quote(c.original) + " --image " + Quote(c.image) + " --manifest " +
        Quote(test::FixturePath(manifest + ".manifest.tsv").string()) + " --cli " + Quote(DORVANE_CLI) +
        " --skip names,name-bytes,tsk,photorec,dorvane,bytes";
    const test::CliRun r = test::Shell(cmd + " 2>&1");
    EXPECT_EQ(r.code, 0) << r.out;
    return r.code;
}

TEST(EraseRefusal, DamagedOrUnknownVolumesAreLeftAsTheyAre) {
    struct Row {
        const char* fixture;
        std::uint8_t fsType;
        bool eraseAll;
        int message; // the refusal's text, 0: only that it is refused
    } rows[] = {
        // The second table copy gives two clusters to files the first calls free.
        {"fat16_fatdiff", 1, false, msg::FileSystemNeedsRepair},
        // A FAT16 volume listed as FAT32: its boot sector does not fit.
        {"fat16", 2, false, msg::FileSystemNeedsRepair},
        // Free space of no known file system.
        {"fat16", 0, false, msg::EraseFreeNeedsFileSystem},
    };
    const Texts texts;
    for (const Row& row : rows) {
        Copy c(row.fixture);
        ASSERT_FALSE(c.original.empty());
        const std::string before = c.Sha();
        test::CleanRecorder report;
        EXPECT_EQ(test::RunClean(c.image, row.fsType, row.eraseAll, report), CleanOutcome::Failed)
            << row.fixture;
        ASSERT_EQ(report.Of(CleanCode::Error).size(), 1u) << row.fixture;
        const std::string start = texts.Msg(row.message, "");
        EXPECT_EQ(report.Errors().rfind(start.substr(0, start.find(':')), 0), 0u) << report.Errors();
        EXPECT_EQ(report.events.back().code, CleanCode::Ended);
        EXPECT_EQ(c.Sha(), before) << row.fixture;
    }
}

TEST(EraseRefusal, ReadOnlyImagesAndContainersAreNotOpenedForWriting) {
    Copy c("fat12");
    ASSERT_FALSE(c.original.empty());
    ASSERT_EQ(::chmod(c.image.c_str(), 0444), 0);
    const std::string before = c.Sha();
    for (bool all : {false, true}) {
        test::CleanRecorder report;
        EXPECT_EQ(test::RunClean(c.image, 1, all, report), CleanOutcome::Failed);
        ASSERT_EQ(report.Of(CleanCode::Error).size(), 1u);
        EXPECT_EQ(report.Of(CleanCode::Error)[0].value, EROFS);
        EXPECT_NE(report.Errors().find("read-only"), std::string::npos) << report.Errors();
    }
    EXPECT_EQ(c.Sha(), before);

    const std::string e01 = test::FixtureImage("fat12.E01", c.dir.path());
    ASSERT_FALSE(e01.empty());
    test::CleanRecorder report;
    EXPECT_EQ(test::RunClean(e01, 1, true, report), CleanOutcome::Failed);
    EXPECT_NE(report.Errors().find("E01"), std::string::npos) << report.Errors();
}

TEST(EraseRefusal, MountedVolumesAreRefusedByTheirMountPoint) {
    Copy c("mbr_disk");
    ASSERT_FALSE(c.original.empty());
    // A loop device over the second partition, mounted; and the whole image through FUSE.
    test::TempDir sys;
    fs::create_directories(sys.path() / "loop0" / "loop");
    std::ofstream(sys.path() / "loop0" / "dev") << "7:0\n";
    std::ofstream(sys.path() / "loop0" / "loop" / "backing_file") << c.image << "\n";
    std::ofstream(sys.path() / "loop0" / "loop" / "offset") << "53477376\n";
    std::ofstream(sys.path() / "loop0" / "loop" / "sizelimit") << "25165824\n";
    const fs::path info = sys.path() / "mountinfo";
    std::ofstream(info) << "36 25 7:0 / /mnt/part\\0402 rw,relatime - ntfs3 /dev/loop0 rw\n";

    CleanEnvironment env;
    env.mounts = MountTable::Load(info.string(), sys.path().string());
    const Texts texts;
    CleanTarget part2{c.image, 53477376, 25165824, 3, "PART2", 'd', false};
    CleanTarget part1{c.image, 1048576, 41943040, 2, "PART1", 'c', false};
    const auto refused = CheckCleanable(part2, false, env, texts);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text, texts.Msg(msg::VolumeMountedRefused, "/mnt/part 2"));
    EXPECT_FALSE(CheckCleanable(part1, true, env, texts)) << "the other partition is not mounted";
    // The thread checks again by itself.
    test::CleanRecorder report;
    std::atomic<bool> running{true};
    EXPECT_EQ(TCleanThread::Execute({part2, true}, report, running, texts, env), CleanOutcome::Failed);
    EXPECT_EQ(report.Errors(), texts.Msg(msg::VolumeMountedRefused, "/mnt/part 2") + "\n");

    std::ofstream(info) << "40 25 0:50 / /media/img rw - fuseblk " << c.image << " rw\n";
    env.mounts = MountTable::Load(info.string(), sys.path().string());
    CleanTarget whole{c.image, 0, 1 << 20, 0, "", '?', false};
    EXPECT_TRUE(CheckCleanable(whole, true, env, texts));
    EXPECT_EQ(test::FileSha256Hex(c.image), test::FileSha256Hex(c.original));
}

TEST(EraseCancel, EraseAllStoppedPartWayStillGetsItsFileSystemBack) {
    Copy c("fat32");
    ASSERT_FALSE(c.original.empty());
    test::CleanRecorder report;
    // 34 MB: five blocks of 8 MiB; stopped after the second.
    report.cancelWhen = [](const CleanEvent& e) { return e.code == CleanCode::Percent && e.value >= 40; };
    EXPECT_EQ(test::RunClean(c.image, 2, true, report), CleanOutcome::Cancelled) << report.Errors();
    EXPECT_LT(report.Of(CleanCode::Percent).back().value, 100);
    EXPECT_EQ(report.Of(CleanCode::Stage).size(), 1u) << "the file system is made again";
    const test::CliRun blkid = test::Shell("blkid -p -o value -s LABEL -s VERSION " + Quote(c.image));
    EXPECT_EQ(blkid.out, "DISK32\nFAT32\n");
    const test::CliRun fsck = test::Shell("fsck.fat -n " + Quote(c.image) + " 2>&1");
    EXPECT_EQ(fsck.code, 0) << fsck.out;
    EXPECT_NE(test::Shell("fls " + Quote(c.image)).out.find("(Volume Label Entry)"), std::string::npos);
}

TEST(EraseCancel, FreeSpaceCleaningStoppedPartWayLeavesAWholeVolume) {
    for (const auto& [fixture, kind] : {std::pair{"ntfs_512", 3}, std::pair{"fat16", 1}}) {
        Copy c(fixture);
        ASSERT_FALSE(c.original.empty());
        test::CleanRecorder report;
        report.cancelWhen = [](const CleanEvent& e) {
            return e.code == CleanCode::ClustersDone && e.value > 0;
        };
        EXPECT_EQ(test::RunClean(c.image, static_cast<std::uint8_t>(kind), false, report),
                  CleanOutcome::Cancelled)
            << report.Errors();
        EXPECT_TRUE(report.Of(CleanCode::Stage).empty());
        VerifyWhole(c, fixture, "free");
    }
}

// A write that fails part-way (here: the image's file system is full) is reported with the
// system's text and ends the run; what could not be written is not called erased.
TEST(EraseFailure, AFullDiskUnderASparseImageEndsTheRunWithTheSystemsError) {
    test::TempDir mnt;
    if (::mount("tmpfs", mnt.path().c_str(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mnt.path().string()};
    test::TempDir dir;
    const std::string original = test::FixtureImage("fat16.img", dir.path());
    const std::string image = (mnt.path() / "sparse.img").string();
    ASSERT_EQ(test::Shell("cp --sparse=always " + Quote(original) + " " + Quote(image)).code, 0);
    test::CleanRecorder report;
    EXPECT_EQ(test::RunClean(image, 1, true, report), CleanOutcome::Failed);
    ASSERT_EQ(report.Of(CleanCode::Error).size(), 1u);
    EXPECT_EQ(report.Of(CleanCode::Error)[0].value, ENOSPC);
    EXPECT_NE(report.Errors().find(std::strerror(ENOSPC)), std::string::npos) << report.Errors();
    EXPECT_EQ(report.events.back().code, CleanCode::Ended);
}

} // namespace
} // namespace dorvane
