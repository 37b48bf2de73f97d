// A plain raw image read through pread (DeviceSource) against the same warm file read
// through The Sleuth Kit's image layer (TskImageSource), in the sizes the readers ask
// for: the sector window's 32 KiB in order, and single 4 KiB clusters at random.
// Plain raw images stay on pread unless the image layer is at least as fast. Measured
// (2 cores, warm page cache): 32 KiB in order the same (about 9.6 GB/s both); 4 KiB at
// random pread 1.48 GB/s, the image layer 0.47 GB/s (its 64 KiB cache blocks and lock).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "volume/ByteSource.h"
#include "volume/TskImageSource.h"

namespace {

using namespace dorvane;

constexpr std::int64_t kImageBytes = 256 << 20;

const std::string& Image() {
    static const std::string path = [] {
        std::string p = "/tmp/dorvane-image-read-bench-" + std::to_string(::getpid()) + ".img";
        std::vector<std::uint8_t> block(1 << 20);
        std::uint64_t x = 0x9E3779B97F4A7C15ull;
        FILE* f = std::fopen(p.c_str(), "wb");
        for (std::int64_t done = 0; f && done < kImageBytes;
             done += static_cast<std::int64_t>(block.size())) {
            for (auto& b : block) {
                x ^= x << 13, x ^= x >> 7, x ^= x << 17;
                b = static_cast<std::uint8_t>(x);
            }
            std::fwrite(block.data(), 1, block.size(), f);
        }
        if (f) std::fclose(f);
        return p;
    }();
    return path;
}

std::shared_ptr<ByteSource> Open(bool tsk) {
    if (tsk) {
        std::string error;
        return TskImageSource::Open(Image(), ImageFormat::Raw, error);
    }
    int error = 0;
    return DeviceSource::Open(Image(), 0, 0, error);
}

void Sequential(benchmark::State& state, bool tsk) {
    const auto source = Open(tsk);
    if (!source) {
        state.SkipWithError("cannot open the image");
        return;
    }
    std::vector<char> buf(32 * 1024);
    for (auto _ : state) {
        for (std::int64_t at = 0; at < kImageBytes; at += static_cast<std::int64_t>(buf.size()))
            benchmark::DoNotOptimize(source->Read(buf.data(), buf.size(), at));
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
}

void Random(benchmark::State& state, bool tsk) {
    const auto source = Open(tsk);
    if (!source) {
        state.SkipWithError("cannot open the image");
        return;
    }
    std::vector<char> buf(4096);
    std::uint64_t x = 12345;
    constexpr int kReads = 16384;
    for (auto _ : state) {
        for (int i = 0; i < kReads; ++i) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            const auto at = static_cast<std::int64_t>((x >> 20) % (kImageBytes / 4096)) * 4096;
            benchmark::DoNotOptimize(source->Read(buf.data(), buf.size(), at));
        }
    }
    state.SetBytesProcessed(state.iterations() * kReads * 4096);
}

BENCHMARK_CAPTURE(Sequential, pread, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Sequential, tsk, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Random, pread, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Random, tsk, true)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::remove(Image().c_str());
    return 0;
}
