#include "view/FileTypeClassifier.h"

#include <cstddef>
#include <cstring>

#include "engine/Catalogue.h"
#include "engine/FileInfo.h"

namespace dorvane {
namespace {

// Distinct extensions remembered; names from a damaged disk may bring a new one with
// every record, and those are then searched each time instead of filling memory.
constexpr std::size_t kMaxCachedExtensions = 4096;

} // namespace

FileTypeClassifier::FileTypeClassifier(FileTypeTable& table) : table_(table) {
    ResetCounts();
}

void FileTypeClassifier::ResetCounts() {
    uncategorized_ = table_.UncategorizedIndex();
    otherEntry_ = -1;
    auto& cats = table_.Categories();
    for (std::size_t c = 0; c < cats.size(); ++c) {
        cats[c].Count = 0;
        for (std::size_t e = 0; e < cats[c].Groups.size(); ++e) {
            cats[c].Groups[e].Count = 0;
            if (static_cast<int>(c) == uncategorized_ && cats[c].Groups[e].Name == kOtherFilesName)
                otherEntry_ = static_cast<int>(e);
        }
    }
    cache_.clear();
    matches_.clear();
}

FileTypeClassifier::Span FileTypeClassifier::Lookup(std::string_view upperExt) {
    if (auto it = cache_.find(upperExt); it != cache_.end()) return it->second;
    const auto first = static_cast<std::uint32_t>(matches_.size());
    // The table's own test: the extension followed by a comma anywhere in the entry's list.
    std::string needle(upperExt);
    needle += ',';
    const auto& cats = table_.Categories();
    for (std::size_t c = 0; c < cats.size(); ++c)
        for (std::size_t e = 0; e < cats[c].Groups.size(); ++e) {
            const TCategoryGroup& g = cats[c].Groups[e];
            if (g.Extensions.find(needle) == std::string::npos) continue;
            matches_.push_back(Match{static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(e),
                                     static_cast<std::uint16_t>(g.GroupNo + 1)});
        }
    const Span span{first, static_cast<std::uint32_t>(matches_.size()) - first};
    if (cache_.size() < kMaxCachedExtensions) cache_.emplace(std::string(upperExt), span);
    return span;
}

void FileTypeClassifier::Count(FileInfo& file, const Match* matches, std::uint32_t n) {
    auto& cats = table_.Categories();
    for (std::uint32_t i = 0; i < n; ++i) {
        const Match& m = matches[i];
        TCategoryInfo& cat = cats[m.category];
        ++cat.Groups[m.entry].Count;
        ++cat.Count;
        file.SetCategory(m.category);
        file.TypeIndex = m.typeIndex;
    }
}

void FileTypeClassifier::Classify(FileInfo& file) {
    file.Categories = {};
    const std::string& name = file.Name;
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        ext_.assign(name, dot);
        for (char& ch : ext_)
            ch = AsciiUpper(ch);
        const std::size_t mark = matches_.size();
        const Span span = Lookup(ext_);
        if (span.count > 0) Count(file, matches_.data() + span.first, span.count);
        // Matches of an extension the full cache did not take are dropped again.
        if (matches_.size() > mark && !cache_.contains(ext_)) matches_.resize(mark);
        if (span.count > 0) return;
    }
    if (uncategorized_ < 0) return;
    TCategoryInfo& cat = table_.Categories()[static_cast<std::size_t>(uncategorized_)];
    if (otherEntry_ >= 0) ++cat.Groups[static_cast<std::size_t>(otherEntry_)].Count;
    ++cat.Count;
    file.SetCategory(static_cast<unsigned>(uncategorized_));
    file.TypeIndex = kTypeIndexOther;
}

void FileTypeClassifier::ClassifyCatalogue(Catalogue& catalogue) {
    ResetCounts();
    const std::size_t n = catalogue.Count();
    // A sorted catalogue's records lie anywhere in memory: fetch records ahead, and the
    // name text of a nearer one whose record arrived by now.
    constexpr std::size_t kAhead = 16;
    for (std::size_t pos = 0; pos < n; ++pos) {
        if (pos + kAhead < n) {
            const auto* ahead = reinterpret_cast<const char*>(&catalogue.At(pos + kAhead));
            __builtin_prefetch(ahead, 1);
            __builtin_prefetch(ahead + offsetof(FileInfo, Categories), 1);
        }
        if (pos + kAhead / 2 < n) __builtin_prefetch(catalogue.At(pos + kAhead / 2).Name.data());
        Classify(catalogue.At(pos));
    }
}

} // namespace dorvane
