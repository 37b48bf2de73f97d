#pragma once
// MFT file records found anywhere on a volume by the cluster scan: each block is searched
// for records, deleted files become found files of the cluster scan's NTFS kind, folders
// and extension records are remembered, and after the scan every file gets a folder path
// from the folders seen. Every byte comes from blocks of unknown origin.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/ReadResult.h"
#include "engine/FileInfo.h"
#include "engine/ScanContext.h"

namespace dorvane {

class DataSink;

// Where block positions that are no usable record go (the FAT entry recognition), with
// the sector they were read at.
using HandOnFn = std::function<void(const std::uint8_t* bytes, std::size_t length, std::int64_t sector)>;

class FoundRecords {
  public:
    explicit FoundRecords(ScanContext& ctx);

    // Clears the drive's extension records and $MFT positions and the seen-map; takes the
    // record and cluster geometry from the drive (after the probe).
    void Start();
    void SetHandOn(HandOnFn handOn) { handOn_ = std::move(handOn); }

    // Searches one block read at startSector; returns how many found files it added.
    std::size_t ExamineRecordBlock(const std::uint8_t* block, std::size_t length, std::int64_t startSector);

    void AddFolderEntry(std::int32_t id, const std::string& name, std::int32_t parent, bool deleted);
    // Every folder whose parent is neither the root nor a known folder gets a parent
    // "Deleted N" under the root.
    void AddOrphanFolders();
    // "C:\a\b\" for folder id; at most 20 folders, so that a loop of parents ends.
    SharedText RawFolderPath(std::int32_t id);
    // The post-pass for one found file: folder, the queued-folder filter, the size from
    // its extension record, and the picture header check.
    void FinishFile(FileInfo& file);

    // The highest record number of a found file (at least 24): the cluster scan's FAT
    // records are numbered above it.
    std::int64_t HighestRecord() const { return highest_; }
    void ReleaseSeen();

  private:
    bool Seen(std::uint32_t n);
    void Examine(const std::uint8_t* at, std::int64_t sector, std::size_t& added);
    void HandOn(const std::uint8_t* at, std::int64_t sector) {
        if (handOn_) handOn_(at, recordBytes_, sector);
    }
    [[nodiscard]] bool ReadListValue(const class Attribute& list, std::vector<std::uint8_t>& out);

    ScanContext& ctx_;
    HandOnFn handOn_;
    std::uint32_t recordBytes_ = 1024;
    std::uint32_t step_ = 1024;
    int bias_ = 0;
    std::int64_t highest_ = 24;
    std::int64_t blockStart_ = 0;
    std::vector<std::uint8_t> scratch_;
    std::vector<std::uint8_t> list_;
    std::vector<bool> seen_;                    // by record number, up to what the volume can hold
    std::unordered_set<std::uint32_t> seenFar_; // numbers beyond it: grows with what is found
    std::size_t seenCap_ = 0;
    std::unordered_map<std::int32_t, std::size_t> folderAt_; // FolderTable position by id
    std::unordered_map<std::int32_t, SharedText> paths_;
    std::unordered_map<std::uint32_t, std::size_t> extensionAt_; // first entry by record number
    std::vector<std::size_t> chain_;
    std::string path_;
};

// A small file whose data lives in a 1,024-byte record (the signature scan): its name and
// size, and its bytes into dest when given. False when the block is no such record.
bool ReadSmallRecordFile(std::span<const std::uint8_t> block, std::string& name, std::int64_t& size,
                         std::vector<std::uint8_t>* dest);

// The data reader of the cluster scan's NTFS records: re-reads the record where it was
// found and writes its data (or that of its extension records). Result codes as recovery's;
// an encrypted file is written as its raw import stream only for a recovery.
ReadResult ExtractFoundRecord(ScanContext& ctx, const FileInfo& file, DataSink& sink, bool recovery = false);
ReadResult ReadFoundRecordData(ScanContext& ctx, const FileInfo& file, DataSink& sink, bool recovery);

// The cluster size, in sectors, a found attribute's data was written with: estimated from
// its allocated size over its clusters, rounded to a power of two, and the volume's own
// when that too holds size bytes. 0 when nothing can be estimated.
std::uint32_t EstimateClusterSectors(std::int64_t allocated, std::int64_t clusters, std::int64_t size,
                                     std::uint32_t sectorBytes, std::uint32_t volumeSectorsPerCluster);

} // namespace dorvane
