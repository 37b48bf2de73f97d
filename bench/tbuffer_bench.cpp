// Sequential reads through the sector window against a plain pread loop over the same
// warm image, in the request sizes the analysers use: directory entries, pages, big runs.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/Session.h"
#include "volume/TBuffer.h"

namespace {

// 64 MiB divides exactly by every request size below: 32 bytes, 4096 bytes and 1 MiB.
constexpr std::int64_t kImageBytes = 64 << 20;

// A 64 MiB volume image in the temp folder, written once (so it sits in the page cache):
// a boot sector with 8 sectors per cluster and its size at 0x28, then pseudo-random bytes.
const std::string& Image() {
    static const std::string path = [] {
        std::string p = "/tmp/dorvane-tbuffer-bench-" + std::to_string(::getpid()) + ".img";
        std::vector<std::uint8_t> block(1 << 20);
        // A fixed xorshift state makes the image's bytes the same on every run. The path varies by
        // process id, so parallel runs do not collide.
        std::uint64_t x = 0x9E3779B97F4A7C15ull;
        FILE* f = std::fopen(p.c_str(), "wb");
        for (std::int64_t done = 0; f && done < kImageBytes;
             done += static_cast<std::int64_t>(block.size())) {
            for (auto& b : block) {
                x ^= x << 13, x ^= x >> 7, x ^= x << 17;
                b = static_cast<std::uint8_t>(x);
            }
            if (done == 0) {
                block[0x0D] = 8;
                // 64 MiB divided by 512 gives 131072 sectors. That value is written little-endian
                // over the eight bytes starting at 0x28.
                const std::uint64_t sectors = kImageBytes / 512;
                for (int i = 0; i < 8; ++i)
                    block[static_cast<std::size_t>(0x28 + i)] = static_cast<std::uint8_t>(sectors >> (8 * i));
            }
            std::fwrite(block.data(), 1, block.size(), f);
        }
        if (f) std::fclose(f);
        return p;
    }();
    return path;
}

void BM_TBufferSequential(benchmark::State& state) {
    dorvane::Session session;
    int error = 0;
    // Opens the same image as the pread benchmark, with an explicit length of kImageBytes.
    auto source = dorvane::DeviceSource::Open(Image(), 0, kImageBytes, error);
    auto reader = dorvane::TBuffer::OpenVolume(source, session.Reporter(), session.texts, false, 64);
    const auto request = static_cast<std::uint32_t>(state.range(0));
    std::vector<std::uint8_t> dest(request);
    for (auto _ : state) {
        // Each pass reads the whole image in steps of the request size. Because the size divides
        // the image exactly, the last read ends at its end.
        for (std::int64_t offset = 0; offset < kImageBytes; offset += request)
            benchmark::DoNotOptimize(reader->ReadBytes(request, dest.data(), offset));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
    // kAvgIterations divides the counter by the number of iterations, which turns the total device
    // reads into reads per pass.
    state.counters["device_reads_per_pass"] = benchmark::Counter(
        static_cast<double>(reader->DeviceReads() - 1), benchmark::Counter::kAvgIterations);
}

void BM_PreadSequential(benchmark::State& state) {
    // Uses the same warm file as the window benchmark, so both pass over data already in the page
    // cache.
    const int fd = ::open(Image().c_str(), O_RDONLY | O_CLOEXEC);
    const auto request = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> dest(request);
    for (auto _ : state) {
        for (std::int64_t offset = 0; offset < kImageBytes; offset += static_cast<std::int64_t>(request))
            benchmark::DoNotOptimize(::pread(fd, dest.data(), request, offset));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kImageBytes);
    ::close(fd);
}

// The request sizes match the file's opening comment: directory entries, pages and big runs, timed
// in both benchmarks.
BENCHMARK(BM_TBufferSequential)->Arg(32)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreadSequential)->Arg(32)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Stops on a command-line flag the library does not recognise, before any image is written.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Image() is called after the runs. If no benchmark wrote the file, this call creates it and
    // then removes it.
    std::remove(Image().c_str());
    return 0;
}
