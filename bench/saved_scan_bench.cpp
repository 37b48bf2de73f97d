// A saved scan of a big NTFS disk: a million found files over some thousands of folders,
// saved to an SQLite file and opened again. A plain program, to be timed from outside (its
// peak memory is the process's), one step per run:
//
//   saved_scan_bench build IMAGE          makes the catalogue only (the baseline)
//   saved_scan_bench save IMAGE FILE      makes it and saves it to FILE (a new file)
//   saved_scan_bench open FILE            opens FILE (IMAGE must still be there)
//
// IMAGE stands in for the scanned volume, a sparse file of some GiB (truncate -s 64G):
// the records point inside it and only the source's identity blocks are read.

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "RealisticName.h"
#include "app/Session.h"
#include "saved/SavedScan.h"

namespace dorvane {
namespace {

constexpr std::size_t kRecords = 1'000'000;
constexpr int kFolders = 5'000;

using bench::RealisticName;

// What a Default scan of an NTFS volume on image leaves in the session.
void FillSession(Session& s, const std::string& image) {
    struct stat st {};
    ::stat(image.c_str(), &st);
    DriveInfo d;
    d.Letter = 'c';
    d.FsType = 3;
    d.DeviceName = image;
    d.BytesPerCluster = 4096;
    d.SectorBytes = 512;
    d.RecordBytes = 1024;
    d.ExtentLength = d.TotalBytes = st.st_size;
    d.Selected = 1;
    s.drives.push_back(d);
    s.catalogue.TakeDrive(0, d);
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> folderPick(0, kFolders - 1);
    std::uniform_int_distribution<std::int64_t> size(0, 50'000'000);
    std::uniform_real_distribution<double> date(36000, 45000);
    std::uniform_int_distribution<int> condition(-4, 100);
    std::vector<SharedText> folders;
    for (int i = 0; i < kFolders; ++i) {
        folders.push_back(s.catalogue.InternFolder(
            fmt::format("C:\\Users\\John\\Pictures\\{}\\Album {}\\", 2000 + i % 24, i)));
        FolderInfo f;
        f.Id = i + 6;
        f.FsType = 3;
        f.DriveLetter = 'c';
        f.ParentId = 5;
        f.Name = fmt::format("Album {}", i);
        s.catalogue.FolderTable(0).push_back(f);
    }
    for (std::size_t i = 0; i < kRecords; ++i) {
        FileInfo& f = s.catalogue.AddFoundFile(0, 'c');
        const int folder = folderPick(rng);
        f.Name = RealisticName(rng);
        f.Source = kSourceNtfs;
        f.Folder = folders[static_cast<std::size_t>(folder)];
        f.ParentId = folder + 6;
        f.Size = size(rng);
        f.Created = date(rng);
        f.Modified = date(rng);
        f.Condition = static_cast<std::int8_t>(condition(rng));
        f.RecordId = static_cast<std::int32_t>(i + 64);
        f.RecordSector = static_cast<std::int64_t>(i) * 2 + 6'291'456;
        f.Location = static_cast<std::int64_t>(i) * 1000;
        s.catalogue.CommitFoundFile();
    }
}

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int Main(int argc, char** argv) {
    const std::string step = argc > 1 ? argv[1] : "";
    Session s;
    const auto t0 = std::chrono::steady_clock::now();
    if (step == "build" && argc == 3) {
        FillSession(s, argv[2]);
        std::printf("built %zu records in %.2f s\n", s.catalogue.Count(), Since(t0));
        return 0;
    }
    if (step == "save" && argc == 4) {
        FillSession(s, argv[2]);
        const double built = Since(t0);
        const auto t1 = std::chrono::steady_clock::now();
        const SaveResult r = SaveScan(s, argv[3], false);
        if (!r.Ok) {
            std::fprintf(stderr, "%s\n", r.Error.c_str());
            return 1;
        }
        struct stat st {};
        ::stat(argv[3], &st);
        std::printf("built %zu records in %.2f s, saved in %.2f s: %lld bytes, %.0f per record\n",
                    s.catalogue.Count(), built, Since(t1), static_cast<long long>(st.st_size),
                    static_cast<double>(st.st_size) / static_cast<double>(kRecords));
        return 0;
    }
    if (step == "open" && argc == 3) {
        const LoadResult r = LoadScan(s, argv[2]);
        if (!r.Ok) {
            std::fprintf(stderr, "%s\n", r.Error.c_str());
            return 1;
        }
        std::printf("opened %zu records (%zu skipped) in %.2f s\n", r.Loaded, r.Skipped, Since(t0));
        return 0;
    }
    std::fprintf(stderr, "usage: saved_scan_bench build IMAGE | save IMAGE FILE | open FILE\n");
    return 2;
}

} // namespace
} // namespace dorvane

int main(int argc, char** argv) {
    return dorvane::Main(argc, argv);
}
