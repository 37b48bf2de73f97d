/*
 * Answers id lookups in a folder vector from a map of each id's first and last positions and a
 * chain linking each entry to the previous one with the same id. Every lookup first syncs,
 * indexing only entries appended since the last call, and rebuilds from scratch when the vector's
 * storage moved or it shrank. A hit that no longer holds its id means an entry was edited in
 * place, so the index is reset and the lookup tried once more.
 */
#include "engine/FolderIdIndex.h"

namespace dorvane {

void FolderIdIndex::Reset() {
    data_ = nullptr;
    indexed_ = 0;
    ends_.clear();
    previousSame_.clear();
}

void FolderIdIndex::Sync(const std::vector<FolderInfo>& folders) {
    if (folders.data() != data_ || folders.size() < indexed_) {
        Reset();
        data_ = folders.data();
    }
    previousSame_.resize(folders.size(), npos);
    // try_emplace keeps the first position of an id already seen; only its last position moves on.
    for (std::size_t pos = indexed_; pos < folders.size(); ++pos) {
        auto [it, added] = ends_.try_emplace(folders[pos].Id, Ends{pos, pos});
        previousSame_[pos] = added ? npos : it->second.last;
        it->second.last = pos;
    }
    indexed_ = folders.size();
}

bool FolderIdIndex::Stale(const std::vector<FolderInfo>& folders, std::size_t pos, std::int32_t id) const {
    return pos != npos && (pos >= folders.size() || folders[pos].Id != id);
}

std::size_t FolderIdIndex::First(const std::vector<FolderInfo>& folders, std::int32_t id) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        Sync(folders);
        auto it = ends_.find(id);
        const std::size_t pos = it == ends_.end() ? npos : it->second.first;
        if (!Stale(folders, pos, id)) return pos;
        Reset(); // an entry was changed in place
    }
    return npos;
}

std::size_t FolderIdIndex::LastAtOrBefore(const std::vector<FolderInfo>& folders, std::int32_t id,
                                          std::size_t limit) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        Sync(folders);
        auto it = ends_.find(id);
        std::size_t pos = it == ends_.end() ? npos : it->second.last;
        // Walks the same-id chain backwards, e.g. the id at 2, 7 and 9 with limit 8 goes from 9 to
        // 7.
        while (pos != npos && pos > limit)
            pos = previousSame_[pos];
        if (!Stale(folders, pos, id)) return pos;
        Reset();
    }
    return npos;
}

} // namespace dorvane
