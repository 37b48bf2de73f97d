#pragma once
// Reader of a whole device or image file at absolute byte offsets, for the scans that do
// not trust a file system (cluster scan, carving, erase). Offsets "At" a drive are relative
// to its RegionStart, which the volume probe may move. Three one-block caches: the last
// block read, and one per FAT table copy (whole tables preloaded by the cluster scan, or a
// small window of entries).
//
// A read succeeds only when the device gave bytes without an error: zeros never stand in
// for bytes that could not be read. A short read at the end of the device succeeds with
// the smaller count; callers look at bytes.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "volume/ByteSource.h"
#include "volume/DriveInfo.h"

namespace dorvane {

struct [[nodiscard]] RawResult {
    bool ok = false;
    std::uint64_t bytes = 0; // delivered to the destination
    int error = 0;           // errno of a failed read; 0 when it failed for want of bytes
};

// What the raw reader opens for a drive: the whole disk of an unallocated region, else
// the volume's device or image.
std::string RawDevicePath(const DriveInfo& drive);

class RawReader {
  public:
    // No read is larger than this; a larger count fails (hostile sizes).
    static constexpr std::uint64_t kMaxRead = 256u << 20;
    // A preloaded FAT table copy holds at most this much.
    static constexpr std::uint64_t kMaxTableCache = 0x1000000;

    // Opens path read-only from its first byte, a container (E01, VMDK, VHD, split) as the
    // disk it holds; false with errno in error. Empties the caches.
    [[nodiscard]] bool Open(const std::string& path, int& error);
    // Reads device, whose offset 0 is the device's first byte (tests, other containers).
    void Open(std::shared_ptr<ByteSource> device);
    void Close();
    bool IsOpen() const { return device_ != nullptr; }
    void EmptyCaches();

    // Device geometry: its sector size (an image file says 512) and its length (0: unknown).
    std::uint32_t SectorSize() const { return device_ ? device_->SectorSize() : 0; }
    std::int64_t DeviceLength() const { return device_ ? device_->Length() : 0; }
    bool IsBlockDevice() const { return device_ && device_->IsBlockDevice(); }
    // The device itself, for a reader on another thread (it bypasses the caches and the
    // counts here).
    std::shared_ptr<ByteSource> Device() const { return device_; }

    // Reads up to this size are kept for a read of the same block again.
    static constexpr std::uint64_t kMaxCachedRead = 64u << 10;

    // count bytes at absolute offset; the same offset again with no larger count comes
    // from the block cache (reads up to kMaxCachedRead).
    RawResult RawRead(void* dest, std::uint64_t count, std::int64_t offset);
    // count bytes at offset from drive.RegionStart, read as the whole sectors
    // (drive.SectorBytes) that cover them. Fails when SectorBytes is 0.
    RawResult RawReadAt(const DriveInfo& drive, void* dest, std::uint64_t count, std::int64_t offset);
    // count NTFS clusters from lcn; an lcn outside the volume's NtfsClusters fails.
    RawResult ReadNtfsClusters(const DriveInfo& drive, void* dest, std::int64_t lcn, std::uint32_t count);

    // Preloads FAT table copy (0 or 1): length bytes at offset from RegionStart, cut to
    // kMaxTableCache. False (and nothing kept) when the read does not deliver them all.
    bool LoadTableCache(const DriveInfo& drive, int copy, std::int64_t offset, std::uint64_t length);
    // count bytes of table copy at offset from RegionStart: from its preloaded block,
    // else from a small window of that copy, else the device.
    RawResult ReadTable(const DriveInfo& drive, int copy, void* dest, std::uint32_t count,
                        std::int64_t offset);

    // Reads that went to the device so far (tests, benchmarks).
    std::uint64_t DeviceReads() const { return deviceReads_; }
    // Reads the device failed with an error since it was opened: the source has shown
    // that it cannot give every byte.
    std::uint64_t FailedReads() const { return failedReads_; }

  private:
    struct Block {
        std::int64_t offset = 0;
        std::vector<std::uint8_t> bytes; // empty: nothing cached
        bool pinned = false;             // a preloaded table: misses do not replace it
        bool Covers(std::int64_t at, std::uint64_t count) const;
        void Clear();
    };
    RawResult DeviceRead(void* dest, std::uint64_t count, std::int64_t offset);

    std::shared_ptr<ByteSource> device_;
    Block last_;
    std::array<Block, 2> tables_;
    std::vector<std::uint8_t> scratch_; // sector-aligned reads of RawReadAt
    std::uint64_t deviceReads_ = 0;
    std::uint64_t failedReads_ = 0;
};

} // namespace dorvane
