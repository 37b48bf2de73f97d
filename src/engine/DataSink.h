#pragma once
// Where a data reader writes a found file's bytes: the output file of a recovery, or
// memory for a preview.

#include <cstddef>
#include <cstdint>

namespace dorvane {

// length bytes of a file, from fileOffset on, lie at deviceOffset of the drive's device.
struct ByteRun {
    std::int64_t fileOffset = 0;
    std::int64_t deviceOffset = 0;
    std::int64_t length = 0;
};

class DataSink {
  public:
    virtual ~DataSink() = default;
    // Appends n bytes; false when they could not all be written (disk full).
    [[nodiscard]] virtual bool Write(const void* data, std::size_t n) = 0;
    virtual std::int64_t Written() const = 0;
    // Where bytes written came from on the device, told by readers that know it, for a
    // report; only bytes read whole from the disk are placed.
    virtual void Placed(const ByteRun& /*run*/) {}
};

} // namespace dorvane
