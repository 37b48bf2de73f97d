/*
 * Produces the raw backup stream of an encrypted file. The constructor writes the leading headers,
 * the $EFS value and the data-stream header straight to the sink. Write buffers the encrypted data
 * into pending_, and each full chunk goes out as a 512-byte block header followed by its bytes.
 * Finish emits any short remainder as the last block. The first refused write latches ok_ false,
 * and every later output is skipped.
 */
#include "ntfs/EfsStream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

namespace dorvane {

namespace {

// Each byte count equals the field widths written: 4 + 8 + 12 + 4 + 2 = 30 for the stream header,
// 4 + 8 + 4 = 16 for the $EFS header, and 4 + 8 + 12 + 4 + 14 = 42 for the data header.
constexpr std::uint32_t kFormatVersion = 0x100;
constexpr std::uint32_t kStreamHeaderBytes = 30;
constexpr std::uint32_t kEfsHeaderBytes = 16;
constexpr std::uint32_t kDataStreamHeaderBytes = 42;
constexpr std::uint32_t kStreamNameBytes = 2; // the $EFS stream's name: 0x10 0x19
constexpr std::uint32_t kDataNameBytes = 14;  // "::$DATA"
constexpr std::uint32_t kBlockHeaderBytes = 512;
constexpr std::uint32_t kBlockHeaderRest = 496; // the block header after its first 16 bytes

// Writes the lowest byte first, so 0x100 at width 4 becomes 00 01 00 00.
void PutLe(std::vector<std::uint8_t>& out, std::uint64_t v, unsigned width) {
    for (unsigned i = 0; i < width; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Names are UTF-16LE without a terminator; these are all ASCII.
void PutName(std::vector<std::uint8_t>& out, std::string_view name) {
    // Each character becomes itself followed by a zero byte.
    for (const char c : name)
        PutLe(out, static_cast<unsigned char>(c), 2);
}

void PutZeros(std::vector<std::uint8_t>& out, std::size_t n) {
    out.insert(out.end(), n, 0);
}

} // namespace

EfsChunk EfsChunkSize(std::uint64_t length) {
    // Length 3000 gives shift 12 (4096); length 0 gives 1 KiB; anything above 32 KiB gives 64 KiB.
    for (std::uint8_t shift = 10; shift <= 15; ++shift)
        if ((std::uint64_t{1} << shift) >= length) return {shift, std::uint32_t{1} << shift};
    return {16, 65536};
}

EfsStreamWriter::EfsStreamWriter(DataSink& out, std::span<const std::uint8_t> efsValue,
                                 std::uint64_t dataLength, std::uint64_t clusterBytes)
    : out_(out), chunk_(EfsChunkSize(dataLength)),
      clusterShift_(static_cast<std::uint8_t>(std::bit_width(clusterBytes))) {
    std::vector<std::uint8_t> head;
    PutLe(head, kFormatVersion, 4);
    PutName(head, "ROBS");
    PutZeros(head, 8);

    PutLe(head, kStreamHeaderBytes, 4);
    PutName(head, "NTFS");
    PutZeros(head, 12);
    PutLe(head, kStreamNameBytes, 4);
    head.push_back(0x10);
    head.push_back(0x19);

    // The declared length covers the 16-byte header plus the value.
    PutLe(head, efsValue.size() + kEfsHeaderBytes, 4);
    PutName(head, "GURE");
    PutZeros(head, 4);
    Put(head.data(), head.size());
    Put(efsValue.data(), efsValue.size());

    head.clear();
    PutLe(head, kDataStreamHeaderBytes, 4);
    PutName(head, "NTFS");
    PutZeros(head, 12);
    PutLe(head, kDataNameBytes, 4);
    PutName(head, "::$DATA");
    Put(head.data(), head.size());
    pending_.reserve(chunk_.Size);
    header_.reserve(kBlockHeaderBytes);
}

void EfsStreamWriter::Put(const void* data, std::size_t n) {
    if (ok_ && n > 0 && !out_.Write(data, n)) ok_ = false;
}

bool EfsStreamWriter::Write(const void* data, std::size_t n) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // taken_ grows by n even after ok_ has turned false.
    taken_ += static_cast<std::int64_t>(n);
    while (n > 0 && ok_) {
        // Fills the pending chunk at most to its size. With 4096-byte chunks, 4000 pending and 200
        // arriving, 96 complete a block and 104 start the next.
        const std::size_t take = std::min<std::size_t>(n, chunk_.Size - pending_.size());
        pending_.insert(pending_.end(), bytes, bytes + take);
        bytes += take;
        n -= take;
        if (pending_.size() == chunk_.Size) EmitChunk();
    }
    return ok_;
}

void EfsStreamWriter::EmitChunk() {
    const auto c = static_cast<std::uint32_t>(pending_.size());
    // A short last chunk is declared by its own length.
    const std::uint8_t shift = c == chunk_.Size ? chunk_.Shift : EfsChunkSize(c).Shift;
    header_.clear();
    // The block length counts its 512-byte header plus the chunk's data.
    PutLe(header_, std::uint64_t{c} + kBlockHeaderBytes, 4);
    PutName(header_, "GURE");
    PutZeros(header_, 4);
    PutLe(header_, offset_, 8);
    PutLe(header_, kBlockHeaderRest, 4);
    PutLe(header_, c, 4);
    PutLe(header_, c, 4);
    PutZeros(header_, 2);
    header_.push_back(shift);
    header_.push_back(shift);
    header_.push_back(clusterShift_);
    header_.push_back(1);
    PutLe(header_, 1, 2);
    PutLe(header_, c, 4);
    // Pads the fields written, 48 bytes in all, out to the full 512-byte header.
    PutZeros(header_, kBlockHeaderBytes - header_.size());
    Put(header_.data(), header_.size());
    Put(pending_.data(), pending_.size());
    offset_ += c;
    pending_.clear();
}

bool EfsStreamWriter::Finish() {
    // When the data ends exactly on a chunk boundary, or no data came, no extra block is written.
    if (!pending_.empty()) EmitChunk();
    return ok_;
}

} // namespace dorvane
