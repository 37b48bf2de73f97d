#pragma once
// What the checks of each format share: their input, their buffers and the checks
// themselves (one source file per format family).

#include <cstdint>
#include <vector>

#include "content/ContentCheck.h"

namespace dorvane::check {

struct Buffers {
    std::vector<std::uint8_t> window;   // a ByteWindow's scratch (headers of up to 2 MiB)
    std::vector<std::uint8_t> input;    // data read in order (decoders, CRCs)
    std::vector<std::uint8_t> output;   // what a decoder gives back
    std::vector<std::uint64_t> numbers; // offsets a walk collects
};

struct Input {
    ContentSource& source;
    std::uint64_t size;
    Buffers& buffers;
    WalkGuard* guard;

    bool Stopped(std::uint64_t offset) const { return guard && guard->GiveUp(offset); }
};

CheckResult CheckJpeg(Input& in);
CheckResult CheckPng(Input& in);
CheckResult CheckGif(Input& in);
CheckResult CheckBmp(Input& in);
CheckResult CheckTiff(Input& in);
CheckResult CheckZip(Input& in);
CheckResult CheckRar(Input& in);
CheckResult CheckSevenZip(Input& in);
CheckResult CheckPdf(Input& in);

// The bytes [0, size) of the input only: a source may deliver more than the file.
class Bounded final : public ContentSource {
  public:
    Bounded(ContentSource& source, std::uint64_t size) : source_(source), size_(size) {}
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override;
    ByteReader View(std::uint64_t offset, std::size_t count) override;

  private:
    ContentSource& source_;
    std::uint64_t size_;
};

// CRC-32 (zlib's) of [offset, offset + length) of the source, read through buf; false
// when the bytes end first or the guard stops it.
bool CrcOf(Input& in, std::uint64_t offset, std::uint64_t length, std::uint32_t& crc);

// A share as a whole percent, 0..100.
int Percent(std::uint64_t part, std::uint64_t whole);

} // namespace dorvane::check
