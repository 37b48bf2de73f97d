/*
 * Carries the FAT state of a cluster scan through three phases: AnalyzeTables before the block
 * loop, ExamineEntries and InUseNow during it, and Finish and FinishFile after it. AnalyzeTables
 * notes which catalogue positions its folder walk added. Finish lets the rater claim that range's
 * missing records before appending the found entries. Entries collected in entries_ over every
 * block become catalogue records only in Finish, after the tree has placed them in folders and
 * geometries.
 */
#include "clusterscan/FatSide.h"

#include <unordered_map>
#include <unordered_set>

#include "base/CheckedMath.h"
#include "engine/FileInfo.h"
#include "engine/HeaderCheck.h"
#include "engine/ScanContext.h"
#include "fat/FatDirEntry.h"
#include "fat/FoundFatRating.h"
#include "fat/FoundFatTree.h"
#include "fat/RawFatData.h"
#include "fat/RawFatTable.h"
#include "fat/RawFatVolume.h"

namespace dorvane {

FatSide::FatSide(ScanContext& ctx) : ctx_(ctx), entries_(FatEntryScan::Begin(ctx)) {}

void FatSide::AnalyzeTables() {
    if (ctx_.drive.Fat32Found) {
        LoadRawFatTables(ctx_);
        use_.Load(ctx_);
    }
    // Brackets the records AnalyzeFat32Tables adds, so that Finish can find them again.
    walkFirst_ = ctx_.catalogue.Count();
    AnalyzeFat32Tables(ctx_, &walked_);
    walkEnd_ = ctx_.catalogue.Count();
}

std::size_t FatSide::ExamineEntries(const std::uint8_t* bytes, std::size_t length, std::int64_t startSector) {
    const std::size_t before = entries_.found;
    ExamineFatEntries(ctx_, entries_, bytes, length, startSector);
    return entries_.found - before;
}

bool FatSide::InUseNow(std::int64_t first, std::int64_t count) const {
    const DriveInfo& d = ctx_.drive;
    // Every doubtful case answers false: no loaded map, no cluster size, an empty range, or a
    // range starting before the data area. The block loop then reads those sectors instead of
    // skipping them.
    if (!use_.Loaded() || d.FatSectorsPerCluster == 0 || count <= 0 || first < d.FatDataStart) return false;
    const FatGeometry now{d.FatDataStart, d.FatSectorsPerCluster};
    return use_.AllInUse(static_cast<std::uint64_t>(now.ClusterAt(first)),
                         static_cast<std::uint64_t>(now.ClusterAt(first + count - 1)));
}

void FatSide::Finish() {
    const DriveInfo& d = ctx_.drive;
    FoundFatTree tree(ctx_, entries_);
    // Keyed by each folder's first cluster, so the tree can attach found entries to folders the
    // walk already listed.
    std::unordered_map<std::uint32_t, WalkedFolder> walkFolders;
    for (const FolderInfo& f : ctx_.catalogue.Folders())
        walkFolders.emplace(static_cast<std::uint32_t>(f.Location), WalkedFolder{f.Id, f.Deleted != 0});
    tree.SetCurrent({d.FatDataStart, d.FatSectorsPerCluster}, d.FatRootCluster,
                    std::unordered_set<std::uint32_t>(walked_.begin(), walked_.end()),
                    std::move(walkFolders));
    tree.Build();

    FoundFatRater rater(ctx_, use_, tree.Geometries(), tree.CurrentGeometry());
    Catalogue& cat = ctx_.catalogue;
    // Also bounded by Count in case the catalogue holds fewer records than when the walk ended.
    for (std::size_t i = walkFirst_; i < walkEnd_ && i < cat.Count(); ++i) {
        const FileInfo& f = cat.At(i);
        if (f.Source == kSourceRawFat && !f.Exists)
            rater.ClaimCurrent(static_cast<std::uint32_t>(i), f.Location, f.Size, f.Created);
    }
    // Falls back to 512 so that RecordSector never divides by zero.
    const std::uint32_t sectorBytes = d.SectorBytes ? d.SectorBytes : 512;
    const std::size_t first = cat.Count();
    std::int32_t id = -1;
    FatDirEntry e;
    for (const PlacedFatFile& placed : tree.Files()) {
        const FoundFatEntry& found = entries_.entries[placed.Entry];
        std::copy(found.Bytes.begin(), found.Bytes.end(), e.bytes.begin());
        const std::size_t position = cat.Count();
        FileInfo& r = ctx_.AddFoundFile();
        r.Source = kSourceRawFat;
        r.Location = e.FirstCluster(true);
        r.Size = e.Size();
        r.Name = found.Name;
        r.Created = DosDateTime(e.CreatedDate(), e.CreatedTime());
        r.Modified = DosDateTime(e.ModifiedDate(), e.ModifiedTime());
        r.ParentId = placed.FolderId;
        r.Folder = placed.Folder;
        r.RecordSector = found.Offset / sectorBytes;
        // Ids count down from -1 in tree order and stop at INT32_MIN. ClusterScan later maps these
        // negatives above the highest NTFS record.
        r.RecordId = id > INT32_MIN ? id-- : id;
        r.Exists = false;
        if (placed.Geometry >= 0) {
            const FatGeometry& g = tree.Geometries()[static_cast<std::size_t>(placed.Geometry)];
            r.AuxCluster = g.DataStart;
            r.AuxOffset = static_cast<std::int32_t>(g.SectorsPerCluster);
        }
        cat.CommitFoundFile();
        rater.Claim(static_cast<std::uint32_t>(position), placed.Geometry, r.Location, r.Size, r.Created,
                    e.CreatedHundredths(), !placed.Deleted);
    }
    // All claims, from the walk and from the found entries, must be made before any rating. The
    // second loop assumes that the first appended exactly one record per placed file, starting at
    // first.
    rater.Settle();
    std::size_t k = 0;
    for (const PlacedFatFile& placed : tree.Files()) {
        const std::size_t position = first + k++;
        FileInfo& r = cat.At(position);
        r.Condition = static_cast<std::int8_t>(
            rater.Rate(static_cast<std::uint32_t>(position), placed.Geometry, r.Location, r.Size));
    }
}

void FatSide::FinishFile(FileInfo& file) {
    if (!ctx_.settings.checkFileHeaders || !ctx_.raw || !ctx_.raw->IsOpen()) return;
    RawFatVolume volume(ctx_, RecordGeometry(ctx_.drive, file));
    const std::uint32_t clusterBytes = volume.ClusterBytes();
    // Cluster numbers below 2 name no data cluster on FAT.
    if (clusterBytes == 0 || file.Location < 2) return;
    cluster_.resize(clusterBytes);
    const std::int64_t at = volume.ClusterOffset(static_cast<std::uint64_t>(file.Location));
    // A first cluster that cannot be read whole marks the record as bad.
    if (at < 0 || volume.Read(cluster_.data(), clusterBytes, at) < clusterBytes) {
        file.Condition = 0;
        return;
    }
    const std::string ext = CheckedPictureExtension(file.Name);
    // The content is checked only for extensions CheckedPictureExtension knows, and only when a
    // recogniser is set.
    if (!ext.empty() && ctx_.recognise && !ctx_.recognise(cluster_.data(), cluster_.size(), ext))
        file.Condition = 0;
}

} // namespace dorvane
