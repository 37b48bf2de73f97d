#pragma once
// Reader of a volume through a window of whole sectors: the one road the Default scans
// take to a volume's bytes. The window is a one-entry cache refilled on every miss.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/Report.h"
#include "volume/ByteSource.h"
#include "volume/ReadDamage.h"

namespace dorvane {

class Texts;

class TBuffer {
  public:
    // Sector counts are 16-bit, so no window (and no buffer) holds more sectors than this.
    static constexpr std::uint32_t kMaxWindowSectors = 0xFFFF;
    static constexpr std::int32_t kMaxSectorSize = 65536;

    // Reads the boot sector of the volume source holds and derives the geometry; errors go
    // to log. Callers test Status before use.
    // With boot given (a backup copy standing in for a damaged sector 0) the geometry comes
    // from it and sector 0 is not read.
    [[nodiscard]] static std::unique_ptr<TBuffer> OpenVolume(std::shared_ptr<ByteSource> source,
                                                             ScanView& log, const Texts& texts, bool fat,
                                                             std::uint32_t windowSectors,
                                                             std::span<const std::uint8_t> boot = {});
    // Same volume, own buffer; geometry copied.
    static std::unique_ptr<TBuffer> CloneReader(const TBuffer& source, std::uint32_t windowSectors);
    // One-sector reader that has read sector 0 (Status 0 when bytes came, else 1).
    static std::unique_ptr<TBuffer> OpenBootReader(std::shared_ptr<ByteSource> source, ScanView& log,
                                                   const Texts& texts);

    // Reads count sectors from first into the start of the buffer; bytes delivered. Never
    // reads outside the volume's extent on its device. A failed read is retried sector by
    // sector: only the sectors that fail again come back as zeros (and are remembered), so
    // the delivery ends only where the source does.
    std::int64_t ReadSectors(std::uint16_t count, std::int64_t first);
    // Copies count bytes at volume offset to dest through the window; bytes copied. Every
    // sector of the request that holds no real bytes (its read failed, or it lies past the
    // end of the source or the volume) is added to Damage(). Without ZeroFillDamage the copy
    // stops before the first such sector; with it, such sectors are copied as zeros and the
    // rest of the request is still read, so the whole count comes back.
    std::int64_t ReadBytes(std::uint32_t count, void* dest, std::int64_t offset);
    void ResizeBuffer(std::int32_t sectorSize, std::uint32_t sectors);

    const std::uint8_t* Buffer() const { return buffer_.data(); }
    // Allocated length of the buffer; windows are planned from it.
    std::size_t Capacity() const { return buffer_.size(); }
    // Device reads issued so far (for tests and benchmarks).
    std::uint64_t DeviceReads() const { return deviceReads_; }
    const std::shared_ptr<ByteSource>& Source() const { return source_; }
    // Running totals of the sectors ReadBytes could not hand out as real bytes.
    const ReadDamage& Damage() const { return damage_; }

    std::int32_t Status = 0;
    std::uint32_t BufferBytes = 0; // bytes the last sector read delivered
    std::int64_t WindowStart = 0;
    std::int64_t WindowEnd = 0;
    std::int64_t TotalClusters = 0;
    std::int64_t SectorsPerCluster = 0;
    std::int32_t BytesPerSector = 512;
    bool ZeroFillDamage = false;

  private:
    TBuffer(std::shared_ptr<ByteSource> source, ScanView& log, const Texts& texts);
    void AdoptSectorSize();
    void DeriveGeometry(std::int64_t delivered, bool fat);
    // Plans the window for a miss at offset; the sector count to load, 0 to stop.
    std::int64_t PlanWindow(std::int64_t offset);
    bool Hit(std::uint32_t count, std::int64_t offset) const;
    void ReportRange(int message, std::int64_t value, std::int64_t offset);
    void LogError(const std::string& text, bool box);
    // Re-reads sectors from byte at of a request of want bytes at pos one at a time; the
    // bytes delivered (failed sectors as zeros).
    std::int64_t RetrySectors(std::int64_t at, std::int64_t want, std::int64_t pos);
    // Window-relative number of the first failed sector in [from, to), or to.
    std::int64_t FirstBadSector(std::int64_t from, std::int64_t to) const;
    // Sectors touched by count bytes at offset.
    std::uint64_t SectorsTouched(std::uint64_t count, std::int64_t offset) const;

    std::shared_ptr<ByteSource> source_;
    ScanView& log_;
    const Texts& texts_;
    std::vector<std::uint8_t> buffer_;
    std::int64_t windowBytes_ = 0; // bytes of the window the buffer holds; 0 when none
    std::uint64_t deviceReads_ = 0;
    std::vector<std::uint32_t> badSectors_; // window-relative, ascending: read as zeros
    ReadDamage damage_;
};

} // namespace dorvane
