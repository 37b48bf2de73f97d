#pragma once
// A DataSink over an open output file. Small writes are gathered in a caller-owned
// buffer (one per run, so no file allocates); the progress callback hears the running
// length after every write.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "engine/DataSink.h"

namespace dorvane {

class FileSink final : public DataSink {
  public:
    using Progress = std::function<void(std::int64_t written)>;

    // fd stays owned by the caller. An empty buffer writes straight through.
    explicit FileSink(int fd, std::span<std::uint8_t> buffer = {}, Progress progress = {});
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // False once any byte could not reach the file; later writes are refused.
    [[nodiscard]] bool Write(const void* data, std::size_t n) override;
    // Bytes accepted so far (buffered ones included).
    std::int64_t Written() const override { return accepted_; }
    // Pushes buffered bytes to the file; false when the file did not take them all.
    [[nodiscard]] bool Flush();

    bool Failed() const { return error_ != 0; }
    int Error() const { return error_; } // errno of the first failure
    std::int64_t OnDisk() const { return onDisk_; }

  private:
    [[nodiscard]] bool WriteOut(const std::uint8_t* p, std::size_t n);

    int fd_;
    std::span<std::uint8_t> buffer_;
    std::size_t used_ = 0;
    Progress progress_;
    std::int64_t accepted_ = 0;
    std::int64_t onDisk_ = 0;
    int error_ = 0;
};

} // namespace dorvane
