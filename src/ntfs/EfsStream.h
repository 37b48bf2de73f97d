#pragma once
// The raw backup format of an encrypted NTFS file, the form the system's raw import takes:
// a header, the $EFS value (the file's key material), then the encrypted data in blocks of
// one chunk each. Built as the data arrives, so a file of any size costs one chunk of
// memory.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/DataSink.h"

namespace dorvane {

struct EfsChunk {
    std::uint8_t Shift = 0; // log2 of Size
    std::uint32_t Size = 0;
};

// The chunk the encrypted data is cut into: the smallest of 1 KiB .. 32 KiB that is not
// below length, else 64 KiB.
EfsChunk EfsChunkSize(std::uint64_t length);

// Writes the stream into out: the headers and the $EFS value at once, then each chunk of
// the encrypted data as a block as soon as it is whole; Finish writes the last, shorter one.
class EfsStreamWriter final : public DataSink {
  public:
    // dataLength: the bytes of encrypted data to come (it fixes the chunk size).
    // clusterBytes: the cluster size of the volume the data was read from.
    EfsStreamWriter(DataSink& out, std::span<const std::uint8_t> efsValue, std::uint64_t dataLength,
                    std::uint64_t clusterBytes);

    // The encrypted data, in order from its first byte.
    [[nodiscard]] bool Write(const void* data, std::size_t n) override;
    // Encrypted bytes taken so far.
    std::int64_t Written() const override { return taken_; }
    // Writes what is left as the last block; false once out refused bytes.
    [[nodiscard]] bool Finish();
    bool Ok() const { return ok_; }

  private:
    void Put(const void* data, std::size_t n);
    void EmitChunk();

    DataSink& out_;
    EfsChunk chunk_;
    std::uint8_t clusterShift_;
    std::vector<std::uint8_t> pending_; // the chunk being filled
    std::vector<std::uint8_t> header_;  // one block header, reused
    std::int64_t taken_ = 0;
    std::uint64_t offset_ = 0; // of the pending chunk in the data
    bool ok_ = true;
};

} // namespace dorvane
