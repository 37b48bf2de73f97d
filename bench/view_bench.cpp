// Classification and filtered views over a catalogue of a big disk: a million found
// files of mixed types over some thousands of folders, sorted by name so that records
// lie in no memory order. Aims: classification under 0.5 s, a filtered view under 50 ms.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/Catalogue.h"
#include "base/Texts.h"
#include "view/CustomFilter.h"
#include "view/FileTypeClassifier.h"
#include "view/FileTypeTable.h"

namespace dorvane {
namespace {

constexpr std::size_t kRecords = 1'000'000;
constexpr int kFolders = 5'000;

// Picks one of ten name shapes with equal odds. The % terms bound the numbers, so names repeat and
// extensions mix upper and lower case; case 1, for example, only gives "Document (0).docx" to
// "Document (39).docx".
std::string RealisticName(std::mt19937& rng) {
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_int_distribution<int> n(0, 99'999);
    switch (pick(rng)) {
    case 0:
        return fmt::format("IMG_2019{:04}_{:06}.jpg", n(rng) % 1231, n(rng));
    case 1:
        return fmt::format("Document ({}).docx", n(rng) % 40);
    case 2:
        return fmt::format("DSC{:05}.JPG", n(rng));
    case 3:
        return fmt::format("Quarterly report {} final.PDF", n(rng) % 5000);
    case 4:
        return fmt::format("song_{:05}.mp3", n(rng));
    case 5:
        return "Thumbs.db";
    case 6:
        return fmt::format("~WRL{:04}.tmp", n(rng) % 10000);
    case 7:
        return fmt::format("backup-{}.tar.gz", n(rng));
    case 8:
        return fmt::format("README{}", n(rng) % 10);
    default:
        return fmt::format("Presentation-{}.pptx", n(rng));
    }
}

// Built once, with the file-type table loaded before the records are classified.
struct BigCatalogue {
    Catalogue cat;
    TDriveInfoArray drives;
    Texts texts;
    FileTypeTable table;

    BigCatalogue() {
        table.LoadFromTexts(texts);
        DriveInfo c;
        c.Letter = 'c';
        drives.push_back(c);
        // The fixed seed gives every run the same catalogue.
        std::mt19937 rng(12345);
        std::vector<std::string> folders;
        // Every tenth folder (i % 10 == 0) is a Temp folder, and the rest are picture folders
        // whose year is 2000 + i % 24: i = 30 gives Temp\30\, and i = 31 gives Pictures\2007\Album
        // 31\.
        for (int i = 0; i < kFolders; ++i)
            folders.push_back(
                i % 10 == 0 ? fmt::format("C:\\Users\\John\\AppData\\Local\\Temp\\{}\\", i)
                            : fmt::format("C:\\Users\\John\\Pictures\\{}\\Album {}\\", 2000 + i % 24, i));
        std::uniform_int_distribution<int> folderPick(0, kFolders - 1);
        std::uniform_int_distribution<std::int64_t> size(0, 50'000'000);
        std::uniform_real_distribution<double> date(36000, 45000);
        std::uniform_int_distribution<int> condition(-4, 100);
        for (std::size_t i = 0; i < kRecords; ++i) {
            // Each record is filled through the reference AddFoundFile returns, then handed to
            // CommitFoundFile before the next one is added.
            FileInfo& f = cat.AddFoundFile(0, 'c');
            const int folder = folderPick(rng);
            f.Name = RealisticName(rng);
            // The 5000 folder strings are interned again for every record that uses them.
            f.Folder = cat.InternFolder(folders[static_cast<std::size_t>(folder)]);
            f.ParentId = folder + 6;
            f.Size = size(rng);
            f.Created = date(rng);
            f.Modified = date(rng);
            f.Condition = static_cast<std::int8_t>(condition(rng));
            cat.CommitFoundFile();
        }
        cat.SortCatalogue(kSortName, 0);
        // Classified once here, so the catalogue already carries types whichever benchmark runs
        // first.
        FileTypeClassifier(table).ClassifyCatalogue(cat);
    }
};

// A function-local static is built on the first call only, so both benchmarks share one catalogue
// and its build cost stays outside every timed loop.
BigCatalogue& Shared() {
    static BigCatalogue big;
    return big;
}

void BM_ClassifyMillion(benchmark::State& state) {
    BigCatalogue& big = Shared();
    // Each iteration classifies the whole, already classified, catalogue again.
    FileTypeClassifier classifier(big.table);
    for (auto _ : state)
        classifier.ClassifyCatalogue(big.cat);
    state.counters["records"] = static_cast<double>(big.cat.Count());
}
BENCHMARK(BM_ClassifyMillion)->Unit(benchmark::kMillisecond);

// The usual filters over the whole catalogue and over one category.
void BM_FilteredView(benchmark::State& state) {
    BigCatalogue& big = Shared();
    TCustomFilter filter;
    // range(0) picks the filter; any value other than 0 or 1 gives the size and date test.
    switch (state.range(0)) {
    case 0: // hide overwritten and temporary files: the name and folder searches run
        filter.HideOverwritten = true;
        filter.HideTemporary = true;
        break;
    case 1: // a name part
        filter.NameOn = true;
        filter.NamePart = "report";
        break;
    default: // size and date
        filter.SizeOn = true;
        // 1 MiB, which is 1,048,576 bytes.
        filter.SizeLimit = 1024 * 1024;
        filter.DateOn = true;
        filter.DateFrom = 40000;
        filter.DateTo = 44000;
        break;
    }
    // A nonzero range(1) limits the view to one category; 0 is passed for the whole catalogue.
    const std::uint32_t typeCode = state.range(1) ? *big.table.CategoryTypeCode("Photos and Images") : 0;
    for (auto _ : state) {
        BuildFilteredView(big.cat, 0, 0, typeCode, big.drives, filter);
        // Keeps the view's size read, so the build is not optimised away.
        benchmark::DoNotOptimize(big.cat.ViewRows().size());
    }
    // Reports the rows from the last iteration's view.
    state.counters["rows"] = static_cast<double>(big.cat.ViewRows().size());
}
// Three filters run over the whole catalogue, and filter 0 also runs within the category.
BENCHMARK(BM_FilteredView)
    ->ArgNames({"filter", "category"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace dorvane

BENCHMARK_MAIN();
