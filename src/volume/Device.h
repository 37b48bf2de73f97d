#pragma once
// Read-only access to a block device or an image file. Sources are never opened for
// writing here.

#include <cstdint>
#include <string>

namespace dorvane {

class Device {
  public:
    Device() = default;
    ~Device();
    Device(Device&& other) noexcept;
    Device& operator=(Device&& other) noexcept;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Opens path read-only. On failure returns false and keeps errno in Error().
    [[nodiscard]] bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // Reads up to count bytes at absolute byte offset; returns the bytes delivered
    // (fewer at the end of the device or on an error, which Error() then holds).
    std::size_t ReadAt(void* dest, std::size_t count, std::int64_t offset);

    std::int64_t Size() const { return size_; }
    std::uint32_t SectorSize() const { return sectorSize_; }
    bool IsBlockDevice() const { return block_; }
    int Error() const { return error_; }
    int Fd() const { return fd_; }
    const std::string& Path() const { return path_; }

  private:
    int fd_ = -1;
    std::int64_t size_ = 0;
    std::uint32_t sectorSize_ = 512;
    bool block_ = false;
    int error_ = 0;
    std::string path_;
};

// "%s: %s (%d)" as the status log writes system errors.
std::string FormatOsError(const std::string& text, int code);

} // namespace dorvane
