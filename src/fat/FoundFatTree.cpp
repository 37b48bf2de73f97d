#include "fat/FoundFatTree.h"

#include <algorithm>
#include <cctype>

#include "base/MessageIds.h"
#include "engine/ScanContext.h"
#include "fat/FatDirEntry.h"

namespace dorvane {

namespace {

constexpr std::int32_t kRootId = Catalogue::kRootFolderId;
// Folders this tree adds are numbered from here up, clear of the folder walk's small ids
// and of the MFT record numbers a RawScan may give its folders.
constexpr std::int32_t kFirstFoundFolderId = 0x40000000;
// Rounds of tying clusters to folders: each round can only follow links one step further.
constexpr int kLinkRounds = 32;

bool IsFolderEntry(const FoundFatEntry& e) {
    return e.Bytes[11] & kAttrFolder;
}

bool IsDeleted(const FoundFatEntry& e) {
    return e.Bytes[0] == kFatDeletedMark;
}

std::uint32_t FirstCluster(const FoundFatEntry& e) {
    return (static_cast<std::uint32_t>(e.Bytes[21]) << 24) | (static_cast<std::uint32_t>(e.Bytes[20]) << 16) |
           (static_cast<std::uint32_t>(e.Bytes[27]) << 8) | e.Bytes[26];
}

// Whether a deleted short name (its first byte lost) can have carried checksum: some
// first byte a short name may start with gives it.
bool ChecksumFitsDeleted(const std::array<std::uint8_t, 32>& bytes, std::uint8_t checksum) {
    std::uint8_t name[11];
    std::copy(bytes.begin(), bytes.begin() + 11, name);
    for (unsigned c = 0x21; c < 0x100; ++c) {
        if ((c >= 'a' && c <= 'z') || c == kFatDeletedMark) continue;
        name[0] = static_cast<std::uint8_t>(c);
        if (ShortNameChecksum(name) == checksum) return true;
    }
    return false;
}

// Whether head can be the first pieces (the end) of e's name.
bool HeadFits(const FoundFatEntry& e, const FoundFatNameHead& h) {
    const bool deleted = IsDeleted(e);
    if (deleted != (h.LowestOrdinal == 0)) return false;
    if (deleted) return e.LongName ? h.Checksum == e.Checksum : ChecksumFitsDeleted(e.Bytes, h.Checksum);
    return h.Checksum == e.Checksum && h.LowestOrdinal == (e.LongName ? e.NameFrom : 0) + 1;
}

} // namespace

FoundFatTree::FoundFatTree(ScanContext& ctx, FatEntryScan& scan)
    : ctx_(ctx), scan_(scan), sectorBytes_(ctx.drive.SectorBytes ? ctx.drive.SectorBytes : 512) {}

void FoundFatTree::SetCurrent(const FatGeometry& probed, std::uint32_t rootCluster,
                              std::unordered_set<std::uint32_t> walked,
                              std::unordered_map<std::uint32_t, WalkedFolder> walkFolders) {
    probed_ = probed;
    rootCluster_ = rootCluster;
    walked_ = std::move(walked);
    walkFolders_ = std::move(walkFolders);
}

std::int32_t FoundFatTree::NodeAt(int geometry, std::int64_t cluster) const {
    const auto it = nodeAt_.find(Key(geometry, cluster));
    return it == nodeAt_.end() ? -1 : it->second;
}

std::int32_t FoundFatTree::OwnerOf(int geometry, std::int64_t cluster) const {
    const auto it = owner_.find(Key(geometry, cluster));
    return it == owner_.end() ? -1 : it->second;
}

// The numbering under which a folder claims the entry's cluster; else the fallback one.
FoundFatTree::Where FoundFatTree::Locate(const FoundFatEntry& e) const {
    const std::int64_t sector = e.Offset / sectorBytes_;
    for (int g = 0; g < static_cast<int>(geometries_.size()); ++g) {
        const std::int64_t k = geometries_[static_cast<std::size_t>(g)].ClusterAt(sector);
        if (k < 2) continue;
        if (const std::int32_t n = OwnerOf(g, k); n >= 0) return {g, k, n};
    }
    if (fallback_ < 0) return {};
    return {fallback_, geometries_[static_cast<std::size_t>(fallback_)].ClusterAt(sector), -1};
}

// A block read twice (a step back over a stretch, or the overlapping pieces a RawScan hands
// on) notes the same slots twice: one of each, the one with the most of its name.
void FoundFatTree::Deduplicate() {
    auto& entries = scan_.entries;
    std::stable_sort(entries.begin(), entries.end(), [](const FoundFatEntry& a, const FoundFatEntry& b) {
        if (a.Offset != b.Offset) return a.Offset < b.Offset;
        if (a.OpenStart != b.OpenStart) return !a.OpenStart;
        return a.Name.size() > b.Name.size();
    });
    entries.erase(
        std::unique(entries.begin(), entries.end(),
                    [](const FoundFatEntry& a, const FoundFatEntry& b) { return a.Offset == b.Offset; }),
        entries.end());
    auto& starts = scan_.folders;
    std::stable_sort(
        starts.begin(), starts.end(),
        [](const FoundFatFolderStart& a, const FoundFatFolderStart& b) { return a.Offset < b.Offset; });
    starts.erase(std::unique(starts.begin(), starts.end(),
                             [](const FoundFatFolderStart& a, const FoundFatFolderStart& b) {
                                 return a.Offset == b.Offset;
                             }),
                 starts.end());
}

void FoundFatTree::MakeNodes() {
    geometries_ = InferFatGeometries(scan_.folders, sectorBytes_, probed_, 4, startGeometry_);
    current_ = probed_.Known() ? 0 : -1;
    // Entries no folder claims are most likely the old volume's: the numbering most of the
    // found folders share, else the one there now.
    std::vector<std::size_t> count(geometries_.size(), 0);
    for (const int g : startGeometry_)
        if (g >= 0) ++count[static_cast<std::size_t>(g)];
    fallback_ = geometries_.empty() ? -1 : 0;
    for (std::size_t g = 0; g < geometries_.size(); ++g)
        if (static_cast<int>(g) != current_ && count[g] > 0 &&
            (fallback_ == current_ || count[g] > count[static_cast<std::size_t>(fallback_)]))
            fallback_ = static_cast<int>(g);
    for (std::size_t i = 0; i < scan_.folders.size(); ++i) {
        const int g = startGeometry_[i];
        const FoundFatFolderStart& f = scan_.folders[i];
        if (g < 0 || NodeAt(g, f.Self) >= 0) continue; // a copy of a folder met already
        Node n;
        n.Geometry = g;
        n.Cluster = f.Self;
        n.ParentCluster = f.Parent;
        n.HasStart = true;
        const auto index = static_cast<std::int32_t>(nodes_.size());
        nodes_.push_back(std::move(n));
        nodeAt_.emplace(Key(g, f.Self), index);
        owner_.emplace(Key(g, f.Self), index);
    }
}

// A long name cut at a sector's end goes on where its short entry lies: in the next
// sector (read in another block), or at the start of the folder's next cluster.
void FoundFatTree::StitchNames() {
    std::array<std::vector<std::size_t>, 256> byChecksum;
    for (std::size_t h = 0; h < scan_.heads.size(); ++h)
        byChecksum[scan_.heads[h].Checksum].push_back(h);
    // Whether sector starts a cluster in geometry g (the data area's first excluded: no
    // folder runs on into it).
    const auto boundary = [&](const FatGeometry& g, std::int64_t sector) {
        return sector > g.DataStart && (sector - g.DataStart) % g.SectorsPerCluster == 0;
    };
    std::string name;
    for (FoundFatEntry& e : scan_.entries) {
        if (!e.OpenStart) continue;
        const std::int64_t start = e.NameStart / sectorBytes_;
        const FoundFatNameHead* best = nullptr;
        std::int64_t bestDistance = INT64_MAX;
        const auto consider = [&](const FoundFatNameHead& h) {
            if (bestDistance == 0 || !HeadFits(e, h)) return;
            if (h.End == e.NameStart) { // the next sector, read in another block
                best = &h;
                bestDistance = 0;
                return;
            }
            const std::int64_t end = h.End / sectorBytes_;
            const bool clusters =
                std::any_of(geometries_.begin(), geometries_.end(),
                            [&](const FatGeometry& g) { return boundary(g, start) && boundary(g, end); });
            if (!clusters) return;
            // Folders grow forward: of several pieces that fit, the nearest before.
            const std::int64_t distance = end <= start ? start - end : (INT64_MAX / 2) + (end - start);
            if (distance < bestDistance) {
                best = &h;
                bestDistance = distance;
            }
        };
        if (IsDeleted(e) && !e.LongName) {
            for (const FoundFatNameHead& h : scan_.heads)
                consider(h);
        } else {
            for (const std::size_t h : byChecksum[e.Checksum])
                consider(scan_.heads[h]);
        }
        if (!best) continue;
        name = e.LongName ? e.Name + best->Text : best->Text;
        StripTrailingQuestionMarks(name);
        if (!AcceptableName(name)) continue;
        e.Name = name;
        e.LongName = true;
        e.OpenStart = false;
        // The cluster the name began in and the one it ends in belong to one folder.
        const std::int64_t end = best->End / sectorBytes_;
        for (int g = 0; g < static_cast<int>(geometries_.size()); ++g) {
            const FatGeometry& geo = geometries_[static_cast<std::size_t>(g)];
            if (boundary(geo, start) && boundary(geo, end))
                links_.push_back({g, geo.ClusterAt(end - 1), geo.ClusterAt(start)});
        }
    }
}

// Clusters after a folder's first: a long name running on into one ties it to the folder
// of the cluster the name began in; a subfolder entry in one ties it to the folder the
// subfolder's ".." names.
void FoundFatTree::LinkClusters() {
    for (int round = 0; round < kLinkRounds; ++round) {
        bool changed = false;
        for (const Link& l : links_) {
            const std::int32_t a = OwnerOf(l.Geometry, l.A);
            const std::int32_t b = OwnerOf(l.Geometry, l.B);
            if (a >= 0 && b < 0) changed |= owner_.emplace(Key(l.Geometry, l.B), a).second;
            if (b >= 0 && a < 0) changed |= owner_.emplace(Key(l.Geometry, l.A), b).second;
        }
        for (const FoundFatEntry& e : scan_.entries) {
            if (!IsFolderEntry(e)) continue;
            const Where w = Locate(e);
            if (w.Geometry < 0 || w.Node >= 0 || w.Cluster < 2) continue;
            const std::int32_t child = NodeAt(w.Geometry, FirstCluster(e));
            if (child < 0) continue;
            const std::int32_t parent =
                NodeAt(w.Geometry, nodes_[static_cast<std::size_t>(child)].ParentCluster);
            if (parent < 0 || parent == child) continue;
            changed |= owner_.emplace(Key(w.Geometry, w.Cluster), parent).second;
        }
        if (!changed) break;
    }
}

void FoundFatTree::GatherNamings() {
    for (std::size_t i = 0; i < scan_.entries.size(); ++i) {
        const FoundFatEntry& e = scan_.entries[i];
        if (!IsFolderEntry(e)) continue;
        const Where w = Locate(e);
        if (w.Geometry < 0) continue;
        namings_[Key(w.Geometry, FirstCluster(e))].push_back({i, w.Node});
    }
}

// The entry that names a folder: the one its parent holds, else a live one, else any.
const FoundFatTree::Naming* FoundFatTree::BestNaming(int geometry, std::int64_t cluster,
                                                     std::int32_t preferredHolder) const {
    const auto it = namings_.find(Key(geometry, cluster));
    if (it == namings_.end() || it->second.empty()) return nullptr;
    const Naming* best = nullptr;
    int bestRank = 3;
    for (const Naming& n : it->second) {
        const int rank = preferredHolder >= 0 && n.Holder == preferredHolder ? 0
                         : !IsDeleted(scan_.entries[n.Entry])                ? 1
                                                                             : 2;
        if (rank < bestRank) {
            best = &n;
            bestRank = rank;
        }
    }
    return best;
}

// The parent of a folder whose own first cluster is gone: known by name where an entry
// naming it survives, else a "Deleted N" folder under the root that its children share.
std::int32_t FoundFatTree::LostParent(int geometry, std::int64_t cluster) {
    if (const std::int32_t n = NodeAt(geometry, cluster); n >= 0) return n;
    Node lost;
    lost.Geometry = geometry;
    lost.Cluster = cluster;
    lost.Resolved = true;
    if (const Naming* naming = BestNaming(geometry, cluster, -1)) {
        const FoundFatEntry& e = scan_.entries[naming->Entry];
        lost.Name = e.Name;
        lost.OwnDeleted = IsDeleted(e);
        lost.Parent = naming->Holder;
    } else {
        lost.Name = ctx_.Msg(msg::DeletedFolder, std::to_string(cluster));
        lost.OwnDeleted = true;
    }
    const auto index = static_cast<std::int32_t>(nodes_.size());
    nodes_.push_back(std::move(lost));
    nodeAt_.emplace(Key(geometry, cluster), index);
    return index;
}

void FoundFatTree::ResolveNode(std::int32_t index) {
    Node& n = nodes_[static_cast<std::size_t>(index)];
    if (n.Resolved) return;
    n.Resolved = true;
    const int g = n.Geometry;
    const std::int64_t self = n.Cluster;
    const std::int64_t p = n.ParentCluster;
    std::int32_t parentNode = p == self ? -1 : NodeAt(g, p);
    const Naming* naming = BestNaming(g, self, parentNode);
    std::string name;
    bool ownDeleted = false;
    if (naming) {
        name = scan_.entries[naming->Entry].Name;
        ownDeleted = IsDeleted(scan_.entries[naming->Entry]);
    } else {
        name = ctx_.Msg(msg::DeletedFolder, std::to_string(self));
    }
    const std::uint32_t root = g == current_ ? rootCluster_ : 2;
    std::int32_t parent = -1;
    if (p == 0 || p == self || (parentNode < 0 && p == root)) {
        parent = -1;
    } else if (parentNode >= 0) {
        parent = parentNode;
    } else if (naming && naming->Holder >= 0 && naming->Holder != index) {
        parent = naming->Holder;
    } else {
        parent = LostParent(g, p);
    }
    Node& again = nodes_[static_cast<std::size_t>(index)]; // LostParent may have grown the vector
    again.Name = std::move(name);
    again.OwnDeleted = ownDeleted;
    again.Parent = parent;
}

// The path of node n and of every folder above it, each registered in the drive's folder
// table once. A walk that meets a folder twice or climbs past the depth limit stops there,
// as if it had reached the root.
void FoundFatTree::MakePath(std::int32_t n) {
    if (nodes_[static_cast<std::size_t>(n)].Path) return;
    chain_.clear();
    for (std::int32_t cur = n; cur >= 0 && static_cast<int>(chain_.size()) < Catalogue::kFolderPathSteps;) {
        ResolveNode(cur);
        if (nodes_[static_cast<std::size_t>(cur)].Path ||
            std::find(chain_.begin(), chain_.end(), cur) != chain_.end())
            break;
        chain_.push_back(cur);
        cur = nodes_[static_cast<std::size_t>(cur)].Parent;
    }
    auto& table = ctx_.FolderTable();
    for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) {
        Node& node = nodes_[static_cast<std::size_t>(*it)];
        const Node* parent = node.Parent >= 0 ? &nodes_[static_cast<std::size_t>(node.Parent)] : nullptr;
        // A parent without a path here is a cut cycle: this folder then starts at the root.
        if (parent && !parent->Path) parent = nullptr;
        node.Deleted = node.OwnDeleted || (parent && parent->Deleted);
        if (node.Geometry == current_ && node.Cluster >= 0 && node.Cluster <= UINT32_MAX) {
            const auto walked = walkFolders_.find(static_cast<std::uint32_t>(node.Cluster));
            if (walked != walkFolders_.end()) {
                node.Id = walked->second.Id;
                node.Deleted = walked->second.Deleted;
                node.Path = ctx_.catalogue.InternFolder(
                    ctx_.catalogue.FolderPath(ctx_.drive, ctx_.driveIndex, node.Id));
                continue;
            }
        }
        std::string path;
        if (parent) {
            path = *parent->Path;
        } else {
            path.assign(1, static_cast<char>(std::toupper(static_cast<unsigned char>(ctx_.drive.Letter))));
            path += ":\\";
        }
        path += node.Name;
        path += '\\';
        node.Path = ctx_.catalogue.InternFolder(path);
        node.Id = nextId_ < INT32_MAX ? nextId_++ : INT32_MAX;
        FolderInfo f;
        f.Id = node.Id;
        f.FsType = ctx_.drive.FsType;
        f.DriveLetter = ctx_.drive.Letter;
        f.Location = static_cast<std::int32_t>(std::clamp<std::int64_t>(node.Cluster, 0, INT32_MAX));
        f.ParentId = parent ? parent->Id : kRootId;
        f.Name = node.Name;
        f.Deleted = node.Deleted ? 1 : 0;
        table.push_back(std::move(f));
    }
}

// Entries of the folders the walk read are its own: its records, its folders.
void FoundFatTree::DropWalked() {
    if (!probed_.Known() || walked_.empty()) return;
    std::erase_if(scan_.entries, [&](const FoundFatEntry& e) {
        const std::int64_t k = probed_.ClusterAt(e.Offset / sectorBytes_);
        return k >= 0 && k <= UINT32_MAX && walked_.count(static_cast<std::uint32_t>(k));
    });
}

void FoundFatTree::PlaceFiles() {
    std::unordered_set<std::string> seen;
    std::string key;
    for (std::size_t i = 0; i < scan_.entries.size(); ++i) {
        const FoundFatEntry& e = scan_.entries[i];
        if (IsFolderEntry(e)) continue;
        const Where w = Locate(e);
        // The same entry in two copies of one folder is one file.
        key.assign(e.Name);
        key.push_back('\0');
        key.append(std::to_string(w.Geometry));
        key.push_back('\0');
        key.append(reinterpret_cast<const char*>(e.Bytes.data()) + 11, 21);
        if (!seen.insert(key).second) continue;
        PlacedFatFile f;
        f.Entry = i;
        f.Geometry = w.Geometry;
        f.Deleted = IsDeleted(e);
        if (w.Node >= 0) {
            MakePath(w.Node);
            const Node& node = nodes_[static_cast<std::size_t>(w.Node)];
            f.FolderId = node.Id;
            f.Folder = node.Path;
            f.Deleted = f.Deleted || node.Deleted;
        }
        files_.push_back(std::move(f));
    }
}

void FoundFatTree::Build() {
    std::int32_t highest = kFirstFoundFolderId - 1;
    for (const FolderInfo& f : ctx_.FolderTable())
        highest = std::max(highest, f.Id);
    for (const FolderInfo& f : ctx_.catalogue.Folders())
        highest = std::max(highest, f.Id);
    nextId_ = highest < INT32_MAX ? highest + 1 : INT32_MAX;
    Deduplicate();
    DropWalked();
    MakeNodes();
    StitchNames();
    LinkClusters();
    GatherNamings();
    PlaceFiles();
}

} // namespace dorvane
