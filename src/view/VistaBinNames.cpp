#include "view/VistaBinNames.h"

#include <algorithm>
#include <unordered_map>

#include "base/ReadResult.h"
#include "engine/Catalogue.h"
#include "engine/DataReaders.h"
#include "engine/FileInfo.h"
#include "engine/MemorySink.h"
#include "engine/ScanContext.h"
#include "view/RecycleItemFile.h"
#include "view/Recycler.h"

namespace dorvane {

namespace {

constexpr std::size_t kIdChars = 6;
constexpr std::size_t kIdAt = 2;

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool AsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The folder, then the name after "$R" / "$I" in upper case: the same for an item's two
// files.
void PairKey(const FileInfo& f, std::string& key) {
    key = f.FolderText();
    key += '\\';
    for (std::size_t i = kIdAt; i < f.Name.size(); ++i)
        key += AsciiUpper(f.Name[i]);
}

} // namespace

bool VistaBinNames::IsItemName(std::string_view name, char kind) {
    if (name.size() < kIdAt + kIdChars || (name[0] != '$' && name[0] != '_') || AsciiUpper(name[1]) != kind)
        return false;
    for (std::size_t i = kIdAt; i < kIdAt + kIdChars; ++i)
        if (!AsciiAlnum(name[i])) return false;
    return name.size() == kIdAt + kIdChars || name[kIdAt + kIdChars] == '.';
}

bool VistaBinNames::IsIndexInBin(const FileInfo& file) {
    return IsItemName(file.Name, 'I') && RecycleBinNames::BinKind(file.FolderText()) == RecycleBinKind::Vista;
}

bool VistaBinNames::Load(Candidate& c, const ItemReader& read) {
    if (c.state == 0) {
        c.state = -1;
        bytes_.clear();
        if (read && read(*c.file, bytes_)) {
            if (auto item = ReadRecycleItemFile(bytes_)) {
                c.state = 1;
                c.size = item->Size;
                c.path = std::move(item->Path);
            }
        }
    }
    return c.state == 1;
}

std::size_t VistaBinNames::Restore(Catalogue& catalogue, std::size_t first, std::size_t end,
                                   std::span<const FileInfo> liveIndexes, const ItemReader& read) {
    end = std::min(end, catalogue.Count());
    std::vector<std::size_t> items;
    std::vector<Candidate> candidates;
    for (std::size_t i = first; i < end; ++i) {
        const FileInfo& f = catalogue.At(i);
        const bool data = IsItemName(f.Name, 'R');
        if (!data && !IsItemName(f.Name, 'I')) continue;
        if (RecycleBinNames::BinKind(f.FolderText()) != RecycleBinKind::Vista) continue;
        if (data)
            items.push_back(i);
        else
            candidates.push_back({&f, 0, 0, {}});
    }
    if (items.empty()) return 0;
    for (const FileInfo& f : liveIndexes)
        if (IsIndexInBin(f)) candidates.push_back({&f, 0, 0, {}});

    std::unordered_map<std::string, std::vector<std::size_t>> byKey;
    std::string key;
    for (std::size_t n = 0; n < candidates.size(); ++n) {
        PairKey(*candidates[n].file, key);
        byKey[key].push_back(n);
    }
    std::size_t renamed = 0;
    for (const std::size_t i : items) {
        FileInfo& f = catalogue.At(i);
        PairKey(f, key);
        const auto found = byKey.find(key);
        if (found == byKey.end()) continue;
        // An index whose size is the item's own speaks before one that is not; two that
        // name different paths leave the generated name.
        const Candidate* chosen = nullptr;
        bool chosenFits = false;
        bool disagree = false;
        for (const std::size_t n : found->second) {
            Candidate& c = candidates[n];
            if (!Load(c, read)) continue;
            const bool fits = c.size == f.Size;
            if (!chosen || (fits && !chosenFits)) {
                chosen = &c;
                chosenFits = fits;
                disagree = false;
            } else if (fits == chosenFits && c.path != chosen->path) {
                disagree = true;
            }
        }
        if (chosen && !disagree && ApplyOriginalPath(f, catalogue, chosen->path)) ++renamed;
    }
    return renamed;
}

VistaBinNames::ItemReader VistaBinNames::ReadersOf(ScanContext& ctx) {
    return [&ctx](const FileInfo& index, std::vector<std::uint8_t>& out) {
        if (!ctx.readers || index.Size <= 0 ||
            index.Size > static_cast<std::int64_t>(kMaxRecycleItemFileBytes))
            return false;
        MemorySink sink(kMaxRecycleItemFileBytes);
        if (ctx.readers->Read(ctx, index, sink, false) != kReadOk) return false;
        out = sink.Take();
        return true;
    };
}

} // namespace dorvane
