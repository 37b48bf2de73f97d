// The second rating pass of the FAT Default scan against many claims: the owner index
// keeps it near-linear where the first-match search per cluster would be quadratic.

#include <benchmark/benchmark.h>

#include <random>

#include "app/Session.h"
#include "fat/FatCondition.h"

namespace {

using namespace dorvane;

constexpr std::uint32_t kClusterBytes = 4096;

struct Claims {
    Session session;
    DriveInfo drive;
    ScanContext ctx{session.Reporter(),
                    session.stopRequest,
                    session.texts,
                    session.settings,
                    session.catalogue,
                    drive,
                    0,
                    nullptr};
    FatConditionRater rater{ctx, nullptr, kClusterBytes};
    std::vector<std::int8_t> first;

    explicit Claims(std::size_t n) {
        std::mt19937_64 rng(42);
        for (std::size_t i = 0; i < n; ++i) {
            // Files of 1..16 clusters over a volume about four times as large as they
            // need, so that many of them overlap.
            const std::uint32_t count = 1 + static_cast<std::uint32_t>(rng() % 16);
            const std::uint64_t start = 2 + rng() % (n * 4 * 8 + 1);
            FileInfo& f = session.catalogue.AddFoundFile(0, 'c');
            f.Location = static_cast<std::int64_t>(start);
            f.Size = static_cast<std::int64_t>(count) * kClusterBytes;
            f.Condition = 100;
            session.catalogue.CommitFoundFile();
            rater.NoteFirstPass(static_cast<std::uint32_t>(i), start, count,
                                static_cast<double>(rng() % 1000), static_cast<std::uint8_t>(rng() % 200));
        }
    }
    void ResetConditions() {
        for (std::size_t i = 0; i < session.catalogue.Count(); ++i)
            session.catalogue.At(i).Condition = 100;
    }
};

void BM_SecondConditionPass(benchmark::State& state) {
    Claims c(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        c.ResetConditions();
        state.ResumeTiming();
        c.rater.SecondConditionPass(0, c.session.catalogue.Count());
        benchmark::DoNotOptimize(c.session.catalogue.At(0).Condition);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SecondConditionPass)
    ->Arg(5000)
    ->Arg(50000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace

BENCHMARK_MAIN();
