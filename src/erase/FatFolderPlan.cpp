/*
 * Walks every live folder of a FAT volume breadth-first from its root and records which 32-byte
 * slots hold deleted entries or leftovers after a folder's end mark, writing nothing. Run pops a
 * folder's first cluster from the queue. Chain turns that cluster into extents. Slots reads the
 * extents and sorts each slot, and Live queues any subfolder it meets. The first Fail stops the
 * walk, and Run then gives nullopt with that text rather than a partial plan.
 */
#include "erase/FatFolderPlan.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include <fmt/format.h>

#include "fat/FatDirEntry.h"
#include "volume/ByteSource.h"

namespace dorvane {

namespace {

// A byte range of the volume: one cluster of a folder's chain, or the whole fixed root region of
// FAT12/16.
struct Extent {
    std::int64_t offset = 0;
    std::int64_t bytes = 0;
};

bool AllZero(const std::uint8_t* p, std::size_t n) {
    return std::all_of(p, p + n, [](std::uint8_t b) { return b == 0; });
}

class Walk {
  public:
    // Both flag vectors hold maxCluster + 1 entries, so any cluster number up to maxCluster
    // indexes them directly.
    Walk(ByteSource& volume, const FatLayout& layout, FatTables& tables)
        : volume_(volume), layout_(layout), tables_(tables), folderCluster_(layout.maxCluster + 1, false),
          queued_(layout.maxCluster + 1, false) {}

    std::optional<FatFolderPlan> Run(std::string& problem) {
        const bool fat32 = layout_.width == 32;
        // Cluster 0 stands for the FAT12/16 root, which lies in its fixed region rather than in a
        // chain. The FAT32 root is marked queued, so an entry naming its cluster as a folder
        // fails.
        queue_.push_back(fat32 ? layout_.boot.RootCluster : 0);
        if (fat32) queued_[layout_.boot.RootCluster] = true;
        while (!queue_.empty()) {
            const std::uint32_t first = queue_.front();
            queue_.pop_front();
            std::vector<Extent> extents;
            if (first == 0)
                extents.push_back({layout_.boot.RootRegionOffset(), layout_.boot.RootRegionBytes()});
            else if (!Chain(first, extents))
                break;
            if (!Slots(extents)) break;
            // Counts only folders whose slots were all read and accepted.
            ++plan_.foldersWalked;
        }
        if (!problem_.empty()) {
            problem = problem_;
            return std::nullopt;
        }
        return std::move(plan_);
    }

  private:
    bool Fail(std::string text) {
        problem_ = std::move(text);
        return false;
    }

    // A live folder's clusters: each in the data area, in use in every table copy, and in
    // no other folder.
    bool Chain(std::uint32_t first, std::vector<Extent>& out) {
        // Follows entries until one at or above EndValue. folderCluster_ marks every cluster
        // visited, so a chain that loops onto itself or runs into another folder stops with a
        // problem instead of running forever.
        std::uint32_t c = first;
        for (;;) {
            if (c < 2 || c > layout_.maxCluster)
                return Fail(fmt::format("a folder's chain leaves the data area ({})", c));
            if (folderCluster_[c]) return Fail(fmt::format("cluster {} belongs to two folders", c));
            folderCluster_[c] = true;
            const auto next = tables_.Next(c);
            if (!next) return Fail(fmt::format("the table copies differ at cluster {}", c));
            // A zero entry means the tables call this folder cluster free, so the tables and
            // folders disagree.
            if (*next == 0) return Fail(fmt::format("a live folder lies on free cluster {}", c));
            out.push_back({layout_.ClusterOffset(c), layout_.boot.ClusterBytes()});
            if (*next >= layout_.EndValue()) return true;
            c = *next;
        }
    }

    // Once a slot whose first byte is 0 is seen, every later slot of the folder, across all its
    // extents, counts as past the end and is zeroed unless it is already zeros. A deleted slot is
    // skipped when its 31 bytes after the mark are already zero.
    bool Slots(const std::vector<Extent>& extents) {
        FatFolderWipes wipes;
        bool ended = false;
        std::vector<std::uint8_t> buf;
        for (const Extent& e : extents) {
            buf.resize(static_cast<std::size_t>(e.bytes));
            if (volume_.Read(buf.data(), buf.size(), e.offset).bytes != buf.size())
                return Fail(fmt::format("a folder at byte {} cannot be read", e.offset));
            for (std::size_t at = 0; at + kFatEntryBytes <= buf.size(); at += kFatEntryBytes) {
                const std::uint8_t* slot = buf.data() + at;
                const std::int64_t where = e.offset + static_cast<std::int64_t>(at);
                if (ended) {
                    if (!AllZero(slot, kFatEntryBytes)) wipes.slots.push_back({where, false});
                } else if (slot[0] == 0) {
                    ended = true;
                    if (!AllZero(slot, kFatEntryBytes)) wipes.slots.push_back({where, false});
                } else if (slot[0] == kFatDeletedMark) {
                    if (!AllZero(slot + 1, kFatEntryBytes - 1)) wipes.slots.push_back({where, true});
                } else if (!Live(slot)) {
                    return false;
                }
            }
        }
        // Folders with nothing to wipe add no entry, so folders.size() can be below foldersWalked.
        if (!wipes.slots.empty()) plan_.folders.push_back(std::move(wipes));
        return true;
    }

    // A live entry: its folder is walked, its file's first cluster must be in use.
    bool Live(const std::uint8_t* slot) {
        FatDirEntry e;
        std::memcpy(e.bytes.data(), slot, kFatEntryBytes);
        // Long-name pieces, volume labels and entries starting with '.' name no folder or file to
        // check, so they are accepted as they are.
        if (e.IsLongNamePiece() || (e.Attributes() & kAttrVolume) || e.First() == '.') return true;
        const std::uint32_t c = e.FirstCluster(layout_.width == 32);
        if (e.Attributes() & kAttrFolder) {
            if (c < 2 || c > layout_.maxCluster)
                return Fail(fmt::format("a folder starts outside the data area ({})", c));
            if (queued_[c]) return Fail(fmt::format("folder cluster {} is named twice", c));
            queued_[c] = true;
            queue_.push_back(c);
            return true;
        }
        if (c == 0) return true; // an empty file
        if (c < 2 || c > layout_.maxCluster)
            return Fail(fmt::format("a file starts outside the data area ({})", c));
        const auto next = tables_.Next(c);
        // Only a live file's first cluster is checked: its entry must read the same in every copy
        // and must not be free.
        if (!next || *next == 0) return Fail(fmt::format("a live file starts on free cluster {}", c));
        return true;
    }

    ByteSource& volume_;
    const FatLayout& layout_;
    FatTables& tables_;
    std::vector<bool> folderCluster_;
    std::vector<bool> queued_;
    std::deque<std::uint32_t> queue_;
    FatFolderPlan plan_;
    std::string problem_;
};

} // namespace

std::optional<FatFolderPlan> PlanFatFolderWipes(ByteSource& volume, const FatLayout& layout,
                                                FatTables& tables, std::string& problem) {
    return Walk(volume, layout, tables).Run(problem);
}

void WipedSlot(const FatSlotWipe& wipe, std::uint8_t* slot32) {
    std::memset(slot32, 0, kFatEntryBytes);
    if (wipe.keepMark) slot32[0] = kFatDeletedMark;
}

} // namespace dorvane
