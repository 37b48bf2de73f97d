#pragma once
// The walk through a FAT volume's folders, deleted ones included, that turns deleted
// entries (and every file of a deleted folder) into found-file records, or, for the
// secure erase, into the erase list. The cluster scan walks a FAT32 volume the same way
// through the raw reader (Mode::Raw, records of kind 4).

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/FileInfo.h"
#include "fat/FatDirEntry.h"
#include "fat/FatLongName.h"
#include "view/Recycler.h"
#include "view/VistaBinNames.h"

namespace dorvane {

class ScanContext;
class FatFolderSource;
class FatVolume;
class FatConditionRater;

// What a folder walk does at a free link (table value 0) between two of a folder's
// clusters, the normal case after the first cluster of a deleted folder.
enum class FreeLinkRule {
    EndFolder,      // the folder ends there
    NextInSequence, // go on with the next cluster, as the data reader does for files
};

class FatFolderWalk {
  public:
    // Raw: the cluster scan's walk, over the probed geometry; existing files too when
    // asked, rated by RawCondition, marking first clusters; no recycle names, no progress.
    enum class Mode { Scan, EraseList, Raw };

    static constexpr int kMaxDepth = 17;
    // A FAT folder holds at most 65,536 entries; reading further is following garbage.
    static constexpr std::uint64_t kMaxFolderBytes = 65536 * kFatEntryBytes;

    FatFolderWalk(ScanContext& ctx, FatVolume& volume, Mode mode);
    FatFolderWalk(ScanContext& ctx, FatFolderSource& source, Mode mode);

    void SetRater(FatConditionRater* rater) { rater_ = rater; }
    void SetEraseList(std::vector<FileInfo>* list) { eraseList_ = list; }
    void SetFreeLinkRule(FreeLinkRule rule) { freeLinkRule_ = rule; }
    // Every folder cluster the walk reads is appended to clusters.
    void LogClusters(std::vector<std::uint32_t>* clusters) { clusterLog_ = clusters; }

    // Root of the volume: the fixed region (FAT12/16) or BPB_RootClus (FAT32), named by
    // the drive letter and ":".
    void WalkRoot();
    void WalkFatFolder(std::uint32_t cluster, const std::string& name, bool deleted, std::int32_t parentId);

    // Live $I files of Vista-and-later recycle bins met by a scan walk (for VistaBinNames).
    const std::vector<FileInfo>& LiveBinIndexes() const { return liveBinIndexes_; }
    static constexpr std::size_t kMaxLiveBinIndexes = 1u << 16;

    std::int64_t LiveBytes() const { return liveBytes_; }
    std::int64_t LiveCount() const { return liveCount_; }
    int Depth() const { return depth_; }

  private:
    struct Cursor {
        std::uint32_t first = 0;
        std::uint32_t cur = 0;
        std::uint32_t pos = 0;
        std::uint64_t read = 0;
        bool rootRegion = false;
        bool deleted = false; // of the folder
        bool ended = false;
        std::uint32_t entryCluster = 0; // where the entry last delivered lies
        std::uint32_t entryPos = 0;
        std::vector<std::uint32_t>* seen = nullptr; // clusters of this folder so far
    };
    struct Frame {
        std::int32_t id = 0;
        bool deleted = false;
        std::uint32_t cluster = 0;
        bool rootRegion = false;
        std::string path;  // "X:\Docs\"
        SharedText folder; // the catalogue's path text, made with the first record
    };
    struct EntryFacts {
        std::uint32_t cluster; // of the entry read first for this file
        std::uint32_t pos;
        bool longName;
        std::size_t shortChars;
    };

    bool Next(Cursor& k, FatDirEntry& e);
    void Entry(Frame& f, const FatDirEntry& e, const EntryFacts& facts);
    const SharedText& FolderOf(Frame& f);
    void NoteLiveBinIndex(Frame& f, const FatDirEntry& e, const EntryFacts& facts);
    void RawEntry(Frame& f, const FatDirEntry& e, const EntryFacts& facts);
    void MakeRecord(Frame& f, const FatDirEntry& e, const EntryFacts& facts, double created, double modified);
    void FillEntryFields(FileInfo& r, const Frame& f, const FatDirEntry& e, const EntryFacts& facts,
                         double created, double modified) const;
    bool PassesQueuedFolders(const std::string& path) const;
    void ReportLiveProgress();
    [[nodiscard]] bool LoadRecycleIndex(const Frame& f, std::vector<std::uint8_t>& bytes);
    bool Stopped() const;

    ScanContext& ctx_;
    FatFolderSource& source_;
    FatVolume* volume_ = nullptr; // the mounted volume's own reader (recycle index), if any
    Mode mode_;
    FatConditionRater* rater_ = nullptr;
    std::vector<FileInfo>* eraseList_ = nullptr;
    std::vector<std::uint32_t>* clusterLog_ = nullptr;
    // A deleted folder's later clusters are almost never the next ones (files were
    // written between): reading on lists other files' bytes as entries, so we stop.
    FreeLinkRule freeLinkRule_ = FreeLinkRule::EndFolder;
    bool fat32_ = false;

    int depth_ = 0;
    std::int64_t liveBytes_ = 0;
    std::int64_t liveCount_ = 0;
    std::int64_t usedBytes_ = 0;
    int lastProgress_ = -1;
    std::unordered_set<std::uint32_t> visited_; // first clusters of the folders walked

    // Scratch reused across entries; one cluster list per nesting level.
    std::string name_;
    FatLongName longName_;
    std::vector<std::vector<std::uint32_t>> seenByDepth_;
    std::vector<Frame*> frames_;
    RecycleBinNames recycleBin_;
    std::vector<FileInfo> liveBinIndexes_;
};

} // namespace dorvane
