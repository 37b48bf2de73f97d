#pragma once
// Where a data reader writes a found file's bytes: the output file of a recovery, or
// memory for a preview.

#include <cstddef>
#include <cstdint>

namespace dorvane {

class DataSink {
  public:
    virtual ~DataSink() = default;
    // Appends n bytes; false when they could not all be written (disk full).
    virtual bool Write(const void* data, std::size_t n) = 0;
    virtual std::int64_t Written() const = 0;
};

} // namespace dorvane
