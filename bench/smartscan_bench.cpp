// SmartScan detection throughput over in-memory images: a dense one (random bytes and
// zeros, 60:40, with the real corpus files placed between) and a mostly empty one
// (zeros with pictures here and there). All nineteen types enabled. Read in place
// (memory) and through copies (as a device read would deliver them).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "smartscan/CarveLoop.h"
#include "smartscan/MemoryStream.h"
#include "smartscan/StandardDetectors.h"
#include "smartscan/TypeMask.h"

namespace {

using namespace dorvane;

// This is the target image size. BuildImage overshoots it while appending and then cuts back to
// exactly this many bytes.
constexpr std::size_t kImageBytes = std::size_t{256} << 20;

struct Sample {
    std::string type;
    std::vector<std::uint8_t> bytes;
};

std::vector<Sample> LoadCorpus() {
    // The corpus is located relative to this source file's path, so the source tree must be
    // present where the benchmark runs.
    const auto dir =
        std::filesystem::path(__FILE__).parent_path().parent_path() / "tests" / "smartscan" / "data";
    std::vector<Sample> out;
    std::ifstream tsv(dir / "corpus.tsv");
    std::string line;
    // Each line of corpus.tsv names a type folder and a file name separated by a tab. If the table
    // cannot be opened, no lines are read and the corpus is empty.
    while (std::getline(tsv, line)) {
        std::istringstream fields(line);
        std::string type, name;
        std::getline(fields, type, '\t');
        std::getline(fields, name, '\t');
        std::ifstream in(dir / "corpus" / type / name, std::ios::binary);
        // A corpus file that cannot be opened yields an empty sample, because a stream that failed
        // to open gives no bytes.
        out.push_back({type, {std::istreambuf_iterator<char>(in), {}}});
    }
    return out;
}

// These are the only types the sparse image places. Any other sample is skipped there.
bool Picture(const std::string& type) {
    return type == "jpeg" || type == "png" || type == "gif" || type == "bmp" || type == "tiff";
}

// dense: runs of random sectors (60 %) and zeros (40 %) with a corpus file after every
// run; sparse: zeros with a picture every 4 MiB or so.
std::vector<std::uint8_t> BuildImage(bool dense) {
    const std::vector<Sample> corpus = LoadCorpus();
    std::mt19937_64 rng(1234);
    std::vector<std::uint8_t> image;
    // The extra 1 MiB leaves room for the last run and corpus file that push the image past its
    // target before the final cut.
    image.reserve(kImageBytes + (1 << 20));
    std::size_t next = 0;
    while (image.size() < kImageBytes) {
        // Runs are whole sectors. Dense runs are 512 bytes to 256 KiB. Sparse runs are 512 bytes
        // to 8 MiB, about 4 MiB on average, which spaces the pictures.
        const std::size_t run = 512 * (1 + rng() % (dense ? 512 : 16384));
        // Six of the ten possible remainders select random bytes, which gives the 60:40 split.
        // Sparse images always take the zero branch.
        if (dense && rng() % 10 < 6) {
            // Each draw gives eight bytes. Because a run is a multiple of 512, the run is filled
            // exactly.
            for (std::size_t i = 0; i < run; i += 8) {
                const std::uint64_t v = rng();
                for (int k = 0; k < 8; ++k)
                    image.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
            }
        } else {
            image.resize(image.size() + run, 0);
        }
        // With an empty corpus, the image is runs only and contains no files to find.
        if (corpus.empty()) continue;
        const Sample* s = &corpus[next++ % corpus.size()];
        while (!dense && !Picture(s->type))
            s = &corpus[next++ % corpus.size()];
        image.insert(image.end(), s->bytes.begin(), s->bytes.end());
        // Pads to the next 512-byte boundary so that the next run and file start on a sector. For
        // example, a 1000-byte file ends at 1024.
        image.resize((image.size() + 511) / 512 * 512, 0);
    }
    // Cuts off whatever ran past the target, including part of the last corpus file.
    image.resize(kImageBytes);
    return image;
}

// Counts carved files and keeps nothing else, so the timing covers detection and not storage.
struct Counter final : CarveSink {
    std::uint64_t files = 0;
    void Carved(const CarvedFile&) override { ++files; }
};

void Carve(benchmark::State& state, const std::vector<std::uint8_t>& image) {
    SmartRegistry registry;
    RegisterStandardDetectors(registry);
    registry.EnableDetectors(kMaskAllTypes);
    CarveContext cx;
    CarveLoop loop(registry, cx);
    Counter counter;
    for (auto _ : state) {
        MemoryStream stream(image);
        // An argument of 1 makes the stream hand over copies, and 0 lets the loop read the image
        // in place.
        stream.SetCopyOnly(state.range(0) != 0);
        counter.files = 0;
        benchmark::DoNotOptimize(loop.Run(stream, {0, image.size(), 512}, counter));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
    // The count is reset in each iteration, so this is the number of files found in the last pass.
    state.counters["files"] = static_cast<double>(counter.files);
}

void BM_SmartScanDense(benchmark::State& state) {
    // A static image is built once per process and shared by both copy arguments. Building it
    // stays out of the timing.
    static const std::vector<std::uint8_t> image = BuildImage(true);
    Carve(state, image);
}
void BM_SmartScanSparse(benchmark::State& state) {
    static const std::vector<std::uint8_t> image = BuildImage(false);
    Carve(state, image);
}

// An image file named by DORVANE_SMART_IMAGE (bench/smartscan_vs_photorec.sh makes one),
// read through copies; DORVANE_SMART_CARVED names a file for the list of carved files.
void BM_SmartScanImageFile(benchmark::State& state) {
    const char* path = std::getenv("DORVANE_SMART_IMAGE");
    if (!path) {
        state.SkipWithError("DORVANE_SMART_IMAGE not set");
        return;
    }
    // The file is read on the first call only. The path captured then is the one every later call
    // uses.
    static const std::vector<std::uint8_t> image = [path] {
        std::ifstream in(path, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    }();
    SmartRegistry registry;
    RegisterStandardDetectors(registry);
    registry.EnableDetectors(kMaskAllTypes);
    CarveContext cx;
    CarveLoop loop(registry, cx);
    // Keeps every carved file so the list can be written out after the loop.
    struct Listing final : CarveSink {
        std::vector<CarvedFile> files;
        void Carved(const CarvedFile& f) override { files.push_back(f); }
    } list;
    for (auto _ : state) {
        MemoryStream stream(image);
        stream.SetCopyOnly(true);
        list.files.clear();
        loop.Run(stream, {0, image.size(), 512}, list);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
    state.counters["files"] = static_cast<double>(list.files.size());
    // The list comes from the last iteration. Each line holds the location, size and type id,
    // separated by tabs.
    if (const char* out = std::getenv("DORVANE_SMART_CARVED")) {
        std::ofstream o(out);
        for (const CarvedFile& f : list.files)
            o << f.location << '\t' << f.size << '\t' << f.typeId << '\n';
    }
}

BENCHMARK(BM_SmartScanImageFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmartScanDense)->ArgName("copy")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmartScanSparse)->ArgName("copy")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
