// Recovery throughput through a stand-in reader: many small files into a folder tree,
// one large file written in small pieces, and many files of one name.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Recovery.h"
#include "app/Session.h"
#include "engine/DataReaders.h"

namespace {

namespace fs = std::filesystem;
using namespace dorvane;

// Answers every question with yes and drops every warning, so no timed run waits on a prompt.
class QuietPrompts final : public RecoveryPrompts {
  public:
    bool AskYesNo(const std::string&, const std::string&, PromptIcon) override { return true; }
    void Warn(const std::string&, const std::string&) override {}
};

fs::path MakeTarget() {
    std::string templ = (fs::temp_directory_path() / "dorvane-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string's own buffer and creates the directory. If it
    // fails, the run has nowhere to write, so it aborts.
    if (!::mkdtemp(templ.data())) std::abort();
    return templ;
}

// Fills the catalogue with count checked records of size bytes, spread over folders.
void Fill(Session& s, int count, std::int64_t size, int folders, bool sameName) {
    // Fill runs in every iteration on the same session, so the records from the previous pass must
    // go first.
    s.catalogue.ClearCatalogue();
    std::vector<SharedText> texts;
    for (int f = 0; f < folders; ++f)
        texts.push_back(s.catalogue.InternFolder("D:\\dir" + std::to_string(f) + "\\"));
    for (int i = 0; i < count; ++i) {
        FileInfo& r = s.catalogue.AddFoundFile(0, 'd');
        // With sameName, all records are "IMG.JPG". BM_SameNameFiles also uses a single folder, so
        // 2000 records share one name in one place.
        r.Name = sameName ? "IMG.JPG" : "file" + std::to_string(i) + ".bin";
        r.Source = kSourceNtfs;
        r.Size = size;
        r.Modified = 40000.5;
        r.Folder = texts[static_cast<std::size_t>(i % folders)];
        // Setting Selected to 1 makes these the checked records that Fill promises.
        r.Selected = 1;
        s.catalogue.CommitFoundFile();
    }
}

void Run(benchmark::State& state, int count, std::int64_t size, int folders, std::size_t piece,
         bool sameName) {
    Session s;
    DriveInfo drive;
    drive.DeviceName = "/proc/self/exe"; // any readable file: the stand-in reader reads nothing
    s.drives.push_back(drive);
    s.settings.kfs = true;
    s.settings.rts = true;
    DataReaders readers;
    const std::vector<char> chunk(piece, 'z');
    // The registered reader writes Size rounded up to whole pieces. For 256 MiB, 512-byte pieces
    // give 524288 writes and 64 KiB pieces give 4096. Every case here is an exact multiple.
    readers.Register(kSourceNtfs, [&](ScanContext&, const FileInfo& r, DataSink& sink, bool) -> int {
        for (std::int64_t done = 0; done < r.Size; done += static_cast<std::int64_t>(piece))
            if (!sink.Write(chunk.data(), chunk.size())) return kReadWriteFailed;
        return kReadOk;
    });
    QuietPrompts prompts;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration gets a fresh, empty target folder, made untimed and removed untimed after
        // the run.
        const fs::path target = MakeTarget();
        s.settings.path = target.string();
        Fill(s, count, size, folders, sameName);
        state.ResumeTiming();
        Recovery run(s, readers, prompts, RecoveryOptions{0});
        benchmark::DoNotOptimize(run.RecoverChecked());
        state.PauseTiming();
        fs::remove_all(target);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
    // The bytes are iterations times count times size. For example, 2000 files of 4096 bytes give
    // 8,192,000 bytes per iteration.
    state.SetBytesProcessed(state.iterations() * count * size);
}

void BM_SmallFilesInFolders(benchmark::State& state) {
    // 2000 files over 50 folders makes 40 files per folder. Each 4096-byte file is written in a
    // single piece.
    Run(state, 2000, 4096, 50, 4096, false);
}
void BM_LargeFileInSectors(benchmark::State& state) {
    Run(state, 1, 256 << 20, 1, 512, false);
}
void BM_LargeFileInClusters(benchmark::State& state) {
    Run(state, 1, 256 << 20, 1, 64 << 10, false);
}
void BM_SameNameFiles(benchmark::State& state) {
    Run(state, 2000, 16, 1, 16, true);
}

BENCHMARK(BM_SmallFilesInFolders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeFileInSectors)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeFileInClusters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SameNameFiles)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
