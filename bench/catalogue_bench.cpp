// A catalogue of a big disk: a million found files over some thousands of folders.
// Reports the memory per record and times the view build and the sorts.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "RealisticName.h"
#include "engine/Catalogue.h"

namespace dorvane {
namespace {

constexpr std::size_t kRecords = 1'000'000;
constexpr int kFolders = 5'000;

// Gives the bytes glibc's malloc holds for live allocations. uordblks covers chunks in the arenas
// and hblkhd covers blocks served by mmap, so large arrays are counted too.
std::size_t HeapInUse() {
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

using bench::RealisticName;

// Builds one catalogue of kRecords records with names, folders, sizes, dates and conditions, and
// keeps the heap figures measured while it was filled.
struct BigCatalogue {
    Catalogue cat;
    TDriveInfoArray drives;
    double bytesPerRecord = 0;
    double nameBytesPerRecord = 0;

    BigCatalogue() {
        DriveInfo c;
        c.Letter = 'c';
        c.FsType = 3;
        drives.push_back(c);
        // A fixed seed gives the same names, folders and sizes on every run, so the figures can be
        // compared between runs.
        std::mt19937 rng(12345);
        std::vector<std::string> folders;
        for (int i = 0; i < kFolders; ++i)
            folders.push_back(fmt::format("C:\\Users\\John\\Pictures\\{}\\Album {}\\", 2000 + i % 24, i));
        std::uniform_int_distribution<int> folderPick(0, kFolders - 1);
        std::uniform_int_distribution<std::int64_t> size(0, 50'000'000);
        std::uniform_real_distribution<double> date(36000, 45000);
        std::uniform_int_distribution<int> condition(-4, 100);

        std::size_t nameHeap = 0;
        // The folders vector is built before this point, so its strings are left out of the
        // figure. Whatever InternFolder allocates and any growth of the catalogue's storage are
        // counted.
        const std::size_t before = HeapInUse();
        for (std::size_t i = 0; i < kRecords; ++i) {
            FileInfo& f = cat.AddFoundFile(0, 'c');
            const int folder = folderPick(rng);
            f.Name = RealisticName(rng);
            // Trims the capacity to the length so that the count below measures the text and not
            // the slack left from growth.
            f.Name.shrink_to_fit();
            // Strings of up to 15 characters fit in the standard library's in-object buffer and
            // cost no heap. Longer strings take their capacity plus 1 for the terminator. For
            // example, "Thumbs.db" adds nothing, while "Song_00042.mp3"-length names stay inside
            // and a 29-character report name adds 30.
            if (f.Name.capacity() > 15) nameHeap += f.Name.capacity() + 1;
            f.Folder = cat.InternFolder(folders[static_cast<std::size_t>(folder)]);
            f.ParentId = folder + 6;
            f.Size = size(rng);
            f.Created = date(rng);
            f.Modified = date(rng);
            f.Condition = static_cast<std::int8_t>(condition(rng));
            f.RecordId = static_cast<std::int32_t>(i);
            cat.CommitFoundFile();
        }
        const std::size_t used = HeapInUse() - before;
        bytesPerRecord = static_cast<double>(used) / kRecords;
        nameBytesPerRecord = static_cast<double>(nameHeap) / kRecords;
        std::printf("sizeof(FileInfo) = %zu bytes; heap per record %.1f bytes, of which name text %.1f "
                    "(malloc headers not counted)\n",
                    sizeof(FileInfo), bytesPerRecord, nameBytesPerRecord);
    }
};

// The catalogue is built on the first call and shared by every later benchmark. The million-record
// fill is therefore neither timed nor repeated, and each benchmark sees the sort order the earlier
// ones left.
BigCatalogue& Shared() {
    static BigCatalogue big;
    return big;
}

// Starts from an empty catalogue in each iteration, so the timing includes all the storage growth.
// Only Size is set on each record.
void BM_AppendMillion(benchmark::State& state) {
    for (auto _ : state) {
        Catalogue cat;
        for (std::size_t i = 0; i < kRecords; ++i) {
            FileInfo& f = cat.AddFoundFile(0, 'c');
            f.Size = static_cast<std::int64_t>(i);
            cat.CommitFoundFile();
        }
        benchmark::DoNotOptimize(cat.Count());
    }
}
BENCHMARK(BM_AppendMillion)->Unit(benchmark::kMillisecond);

// The loop does next to nothing. This entry reports the figures measured while Shared() first
// built the catalogue.
void BM_Memory(benchmark::State& state) {
    BigCatalogue& big = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(big.cat.Count());
    state.counters["sizeof_FileInfo"] = sizeof(FileInfo);
    state.counters["heap_bytes_per_record"] = big.bytesPerRecord;
    state.counters["name_bytes_per_record"] = big.nameBytesPerRecord;
}
BENCHMARK(BM_Memory)->Iterations(1);

// Views are built over a sorted catalogue, whose records lie in no memory order.
void BM_BuildViewAll(benchmark::State& state) {
    BigCatalogue& big = Shared();
    // Sorts once, outside the timed loop, so every iteration builds its view over the same name
    // order.
    big.cat.SortCatalogue(kSortName, 0);
    for (auto _ : state) {
        big.cat.BuildView(0, 0, 0, big.drives);
        benchmark::DoNotOptimize(big.cat.ViewRows().size());
    }
    state.counters["rows"] = static_cast<double>(big.cat.ViewRows().size());
}
BENCHMARK(BM_BuildViewAll)->Unit(benchmark::kMillisecond);

void BM_BuildViewFolder(benchmark::State& state) {
    BigCatalogue& big = Shared();
    for (auto _ : state) {
        // When the benchmarks run in registration order, this one builds over the name-sorted
        // catalogue that BM_BuildViewAll left.
        big.cat.BuildView(1000, 'c', 0, big.drives);
        benchmark::DoNotOptimize(big.cat.ViewRows().size());
    }
}
BENCHMARK(BM_BuildViewFolder)->Unit(benchmark::kMillisecond);

// Each run starts from a scan-like random order (sorted by a random key off the clock).
void BM_Sort(benchmark::State& state) {
    BigCatalogue& big = Shared();
    const int column = static_cast<int>(state.range(0));
    const int direction = static_cast<int>(state.range(1));
    for (auto _ : state) {
        // The dates were drawn at random, so sorting by modification date scrambles the order with
        // respect to every column being timed. This step runs untimed before each measured sort.
        state.PauseTiming();
        big.cat.SortCatalogue(kSortModified, 0);
        state.ResumeTiming();
        big.cat.SortCatalogue(column, direction);
    }
}
// Each argument pair gives the column and the direction that are passed to SortCatalogue.
BENCHMARK(BM_Sort)
    ->ArgNames({"column", "direction"})
    ->Args({kSortName, 0})
    ->Args({kSortName, 1})
    ->Args({kSortPath, 0})
    ->Args({kSortStatus, 0})
    ->Args({kSortSize, 0})
    ->Args({kSortCreated, 1})
    ->Unit(benchmark::kMillisecond);

// Sorting an already sorted catalogue again (the window skips it, but a re-sort after a
// rename does not).
void BM_SortSorted(benchmark::State& state) {
    BigCatalogue& big = Shared();
    // This untimed sort makes every timed call below start from input that is already in order.
    big.cat.SortCatalogue(kSortName, 0);
    for (auto _ : state)
        big.cat.SortCatalogue(kSortName, 0);
}
BENCHMARK(BM_SortSorted)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace dorvane

BENCHMARK_MAIN();
