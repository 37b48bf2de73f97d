#pragma once
// The folders of FAT entries the cluster scan found anywhere, rebuilt from the folders'
// own first entries: "." names the cluster it lies in, ".." the parent's first cluster (0
// for the root). Found entries belong to the folder whose cluster holds them, folders to
// their parents, so a file gets its path as far back as its folders survive; a folder
// whose parent is gone hangs under a "Deleted N" folder below the root. The clusters
// after a folder's first are tied to it where a long name runs on into them or where a
// subfolder they name points back to it. Everything is bounded: cycles, self-parents and
// depth cut a path, never the scan.

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/FileInfo.h"
#include "fat/FatEntryScan.h"
#include "fat/FatGeometry.h"

namespace dorvane {

class ScanContext;

// A file entry with its place: the numbering its clusters are counted in and its folder.
struct PlacedFatFile {
    std::size_t Entry = 0; // index into the scan's entries
    int Geometry = -1;     // index into Geometries(); -1: no numbering known
    std::int32_t FolderId = 0;
    SharedText Folder; // null without a folder
    bool Deleted = false;
};

// A folder the walk of the volume there now registered.
struct WalkedFolder {
    std::int32_t Id = 0;
    bool Deleted = false;
};

class FoundFatTree {
  public:
    FoundFatTree(ScanContext& ctx, FatEntryScan& scan);

    // The numbering of the volume there now (from its boot sector or a guess; unknown
    // without a cluster size), its root cluster, the clusters its folder walk read (their
    // entries are the walk's) and the folders it registered, by first cluster.
    void SetCurrent(const FatGeometry& probed, std::uint32_t rootCluster,
                    std::unordered_set<std::uint32_t> walked,
                    std::unordered_map<std::uint32_t, WalkedFolder> walkFolders);
    void Build();

    const std::vector<FatGeometry>& Geometries() const { return geometries_; }
    // Index of the numbering of the volume there now, or -1.
    int CurrentGeometry() const { return current_; }
    const std::vector<PlacedFatFile>& Files() const { return files_; }

  private:
    struct Node {
        int Geometry = 0;
        std::int64_t Cluster = 0;
        std::int64_t ParentCluster = 0;
        std::int32_t Parent = -1; // node index; -1: the root
        std::string Name;
        bool OwnDeleted = false;
        bool HasStart = false;
        bool Resolved = false;
        std::int32_t Id = 0; // 0 until its path is made
        bool Deleted = false;
        SharedText Path;
    };
    struct Where {
        int Geometry = -1;
        std::int64_t Cluster = -1;
        std::int32_t Node = -1;
    };
    struct Link {
        int Geometry;
        std::int64_t A;
        std::int64_t B;
    };
    struct Naming {
        std::size_t Entry;
        std::int32_t Holder;
    };

    static std::uint64_t Key(int geometry, std::int64_t cluster) {
        return (static_cast<std::uint64_t>(geometry) << 48) ^ static_cast<std::uint64_t>(cluster);
    }
    std::int32_t NodeAt(int geometry, std::int64_t cluster) const;
    std::int32_t OwnerOf(int geometry, std::int64_t cluster) const;
    Where Locate(const FoundFatEntry& e) const;
    void Deduplicate();
    void DropWalked();
    void MakeNodes();
    void StitchNames();
    void LinkClusters();
    void GatherNamings();
    void ResolveNode(std::int32_t n);
    std::int32_t LostParent(int geometry, std::int64_t cluster);
    const Naming* BestNaming(int geometry, std::int64_t cluster, std::int32_t preferredHolder) const;
    void MakePath(std::int32_t n);
    void PlaceFiles();

    ScanContext& ctx_;
    FatEntryScan& scan_;
    std::uint32_t sectorBytes_;
    FatGeometry probed_;
    std::uint32_t rootCluster_ = 2;
    std::unordered_set<std::uint32_t> walked_;
    std::unordered_map<std::uint32_t, WalkedFolder> walkFolders_;

    std::vector<FatGeometry> geometries_;
    std::vector<int> startGeometry_;
    int current_ = -1;
    int fallback_ = -1; // the numbering of entries no folder claims
    std::vector<Node> nodes_;
    std::unordered_map<std::uint64_t, std::int32_t> nodeAt_;
    std::unordered_map<std::uint64_t, std::int32_t> owner_;
    std::vector<Link> links_;
    std::unordered_map<std::uint64_t, std::vector<Naming>> namings_;
    std::int32_t nextId_ = 0;
    std::vector<PlacedFatFile> files_;
    std::vector<std::int32_t> chain_;
};

} // namespace dorvane
