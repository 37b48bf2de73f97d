#pragma once
// A stream over bytes already in memory: a test image, or a block the scan loop holds.
// Allocated stretches can be marked to stand in for a file system's live clusters.

#include "smartscan/SmartStream.h"

#include <utility>
#include <vector>

namespace dorvane {

class MemoryStream final : public SmartStream {
  public:
    // bytes must outlive the stream; base is the device offset of bytes[0].
    explicit MemoryStream(std::span<const std::uint8_t> bytes, std::uint64_t base = 0)
        : bytes_(bytes), base_(base) {}

    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) override;
    ByteReader Peek(std::uint64_t offset, std::size_t count) override;
    bool IsAllocated(std::uint64_t offset) override;

    // Marks [offset, offset + length) as used by a live file.
    void MarkAllocated(std::uint64_t offset, std::uint64_t length) {
        allocated_.emplace_back(offset, length);
    }
    // Serve every read by copying, as a device would (Peek answers "not held").
    void SetCopyOnly(bool copyOnly) { copyOnly_ = copyOnly; }

    std::uint64_t Size() const { return bytes_.size(); }

  private:
    std::span<const std::uint8_t> bytes_;
    std::uint64_t base_;
    bool copyOnly_ = false;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> allocated_;
};

} // namespace dorvane
