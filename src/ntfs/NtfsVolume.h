#pragma once
// One NTFS volume for the length of one analysis (a Default scan, one file's recovery, a
// count, a bitmap request): the reader, the boot sector's geometry, the $MFT's own record
// and the map of where the MFT lies, and the record fetch with its cache.

#include <cstdint>
#include <memory>
#include <vector>

#include "ntfs/ClusterSource.h"
#include "ntfs/NtfsBoot.h"
#include "ntfs/RunMap.h"
#include "ntfs/VolumeBytes.h"

namespace dorvane {

class Attribute;
class ScanContext;

enum class [[nodiscard]] NtfsOpenResult{
    Ok,
    ReaderFailed, // the volume could not be opened or read
    NotNtfs,      // the boot sector is not NTFS, or gives no size or cluster size
    MftFailed,    // record 0 could not be loaded
};

class NtfsVolume final : public ClusterSource {
  public:
    // Logs, message texts and the stop request come from ctx; without one nothing is
    // logged and nothing stops a read.
    explicit NtfsVolume(ScanContext* ctx);
    ~NtfsVolume() override;
    NtfsVolume(const NtfsVolume&) = delete;
    NtfsVolume& operator=(const NtfsVolume&) = delete;

    // Opens ctx's drive. checkBoot: the Default scan and the count refuse
    // a boot sector that is not NTFS; recovery reads on (the file was found here).
    NtfsOpenResult Open(bool checkBoot);
    NtfsOpenResult Open(std::unique_ptr<VolumeBytes> bytes, bool checkBoot);
    void Close();

    const NtfsBootFields& Boot() const { return boot_; }
    // Where the boot sector the volume is read by lies: 0, or the backup's offset when
    // sector 0 could not serve.
    std::int64_t BootOffset() const { return bootOffset_; }
    // Record 0 came from $MFTMirr: the MFT's own copy was unreadable, not a file record or
    // torn.
    bool MftFromMirror() const { return mftFromMirror_; }
    std::uint32_t RecordSize() const { return boot_.RecordSize; }
    std::int64_t VolumeClusters() const override { return volumeClusters_; }
    std::uint64_t ClusterBytes() const override { return clusterBytes_; }
    std::int64_t DeviceOffsetOf(std::int64_t lcn) const override;
    // Records the MFT holds: its $DATA size / RecordSize, capped by the volume's size.
    std::uint32_t RecordCount() const { return recordCount_; }
    const std::vector<std::uint8_t>& MftRecord() const { return mftRecord_; }
    // Where the MFT's records lie: every extent of its $DATA.
    const RunMap& MftRuns() const { return mftRuns_; }

    // Records are always fetched directly while set (no cache).
    bool DirectReads = false;

    // Record n with fix-ups applied; false for a number outside the MFT, a record that
    // cannot be read or one that does not start with "FILE". Records 0 to 3 come from
    // $MFTMirr when the MFT's own copy is damaged and the mirror's is whole.
    [[nodiscard]] bool ReadFileRecord(std::int64_t n, std::vector<std::uint8_t>& record, bool fillCache);
    [[nodiscard]] bool ReadFileRecordDirect(std::int64_t n, std::vector<std::uint8_t>& record);

    std::int64_t ReadClusters(std::int64_t lcn, std::int64_t count, std::uint8_t* dest,
                              std::vector<ClusterSpan>* damagedAt = nullptr) override;
    // count clusters of a stream from firstVcn; holes read as zeros, damage as above (a run
    // starting past the volume reads as zeros and counts as damaged). True when every
    // cluster was mapped.
    [[nodiscard]] bool ReadClusterRange(const RunMap& runs, std::int64_t firstVcn, std::int64_t count,
                                        std::uint8_t* dest, std::vector<ClusterSpan>* damagedAt = nullptr);
    // An attribute's whole value (allocated size when non-resident), at most maxBytes. False
    // when a cluster is unmapped, damaged, or a resident value runs past its record.
    [[nodiscard]] bool ReadAttributeValue(const Attribute& attribute, std::vector<std::uint8_t>& out,
                                          std::uint64_t maxBytes,
                                          std::vector<ClusterSpan>* damagedAt = nullptr);

    const ReadDamage& Damage() const override { return damage_; }

    // The $MFT's $BITMAP: bit n set when record n is in use. False when it has none.
    [[nodiscard]] bool LoadMftBitmap(std::vector<std::uint8_t>& out);
    // The $Bitmap file's data: bit c set when cluster c is in use. False when record 6 or
    // its data cannot be had.
    [[nodiscard]] bool LoadVolumeBitmap(std::vector<std::uint8_t>& out);

    bool StopRequested() const override;

  private:
    [[nodiscard]] bool LoadMft();
    // RecordSize bytes of record n of a run of records from cluster (the MFT's start or
    // its mirror's); false when they lie outside the volume or did not all read.
    [[nodiscard]] bool ReadRecordAt(std::int64_t cluster, std::uint32_t n, std::vector<std::uint8_t>& out);
    [[nodiscard]] bool ReadMirroredRecord(std::uint32_t n, std::vector<std::uint8_t>& record);
    void MapMft();
    [[nodiscard]] bool ReadMftBytes(std::uint64_t offset, std::uint8_t* dest, std::uint64_t count);
    // n bytes at offset, zeros where the source gave none; what this read lost.
    ReadDamage Fetch(std::uint8_t* dest, std::uint64_t n, std::int64_t offset);
    void MarkDamagedCacheRecords();
    [[nodiscard]] bool FillCache(std::int64_t vcn);
    [[nodiscard]] bool TakeRecord(std::vector<std::uint8_t>& record);
    void ReportRecordError(std::int64_t n);
    std::uint64_t BitmapCap() const;

    ScanContext* ctx_;
    std::int64_t deviceBase_ = -1; // where the volume starts on its device, when opened from ctx
    std::unique_ptr<VolumeBytes> bytes_;
    NtfsBootFields boot_;
    std::int64_t bootOffset_ = 0;
    bool mftFromMirror_ = false;
    std::int64_t volumeClusters_ = 0;
    std::uint64_t clusterBytes_ = 0;
    std::uint64_t deviceBytes_ = 0; // the volume's extent when known, else 0
    std::vector<std::uint8_t> mftRecord_;
    std::vector<std::uint8_t> mftBitmapRecord_; // extension record holding the $MFT's $BITMAP
    RunMap mftRuns_;
    std::int64_t mftClusters_ = 0;
    std::uint32_t recordCount_ = 0;
    std::vector<std::uint8_t> cache_;
    std::int64_t cacheStart_ = -1;
    std::int64_t cacheLength_ = 0;
    std::int64_t cacheBlock_ = 0;    // clusters per cache fill
    std::vector<bool> cacheDamaged_; // per record slot of the cache; empty when the fill was clean
    ReadDamage damage_;
    bool recordErrorReported_ = false;
};

} // namespace dorvane
