#include "core/CatalogueSort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace dorvane {
namespace {

// Upper-casing for the ordinal comparison: ASCII letters only, other bytes as they are.
constexpr std::array<unsigned char, 256> MakeUpperTable() {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i >= 'a' && i <= 'z' ? i - 32 : i);
    return t;
}
constexpr std::array<unsigned char, 256> kUpper = MakeUpperTable();

// The first 16 upper-cased bytes, big-endian, zero padded: equal prefixes mean the
// comparison is settled by the bytes from 16 on and the lengths.
void PrefixKey(const std::string& s, std::uint64_t& k0, std::uint64_t& k1) {
    unsigned char b[16] = {};
    const std::size_t n = std::min<std::size_t>(s.size(), 16);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = kUpper[static_cast<unsigned char>(s[i])];
    k0 = 0;
    k1 = 0;
    for (int i = 0; i < 8; ++i) {
        k0 = (k0 << 8) | b[i];
        k1 = (k1 << 8) | b[i + 8];
    }
}

int CompareUpperTail(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 16; i < n; ++i) {
        const unsigned char x = kUpper[static_cast<unsigned char>(a[i])];
        const unsigned char y = kUpper[static_cast<unsigned char>(b[i])];
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int CompareUpper(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = kUpper[static_cast<unsigned char>(a[i])];
        const unsigned char y = kUpper[static_cast<unsigned char>(b[i])];
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Order-preserving maps onto unsigned keys; integers keep NaN and friends from breaking
// the partition (a comparison that is not a strict order lets the scans run off the end).
std::uint64_t SignedKey(std::int64_t v) {
    return static_cast<std::uint64_t>(v) ^ (std::uint64_t{1} << 63);
}
std::uint64_t DoubleKey(double d) {
    const auto b = std::bit_cast<std::uint64_t>(d);
    return (b >> 63) ? ~b : b | (std::uint64_t{1} << 63);
}

struct Entry {
    std::uint64_t k0;
    std::uint64_t k1;
    FileInfo* rec;
};

// Names: the prefix decides nearly always, the tail of the name otherwise.
struct NameLess {
    bool descending;
    int Compare(const Entry& a, const Entry& b) const {
        if (a.k0 != b.k0) return a.k0 < b.k0 ? -1 : 1;
        if (a.k1 != b.k1) return a.k1 < b.k1 ? -1 : 1;
        return CompareUpperTail(a.rec->Name, b.rec->Name);
    }
    bool operator()(const Entry& a, const Entry& b) const {
        return descending ? Compare(b, a) < 0 : Compare(a, b) < 0;
    }
};

// Keys that decide the order alone (direction already folded in).
struct KeyLess {
    bool operator()(const Entry& a, const Entry& b) const { return a.k0 < b.k0; }
};

// Hoare-style quicksort with the middle element as pivot. Recursion goes into the
// smaller part and the larger part is looped over, so the stack stays logarithmic; a
// pathological input falls back to heapsort once the partitions stop shrinking.
template <class Less>
void QuickSort(Entry* base, std::ptrdiff_t lo, std::ptrdiff_t hi, const Less& less, int budget) {
    while (lo < hi) {
        if (budget-- <= 0) {
            std::make_heap(base + lo, base + hi + 1, less);
            std::sort_heap(base + lo, base + hi + 1, less);
            return;
        }
        const Entry pivot = base[lo + (hi - lo) / 2];
        std::ptrdiff_t i = lo;
        std::ptrdiff_t j = hi;
        while (i <= j) {
            while (less(base[i], pivot))
                ++i;
            while (less(pivot, base[j]))
                --j;
            if (i <= j) {
                std::swap(base[i], base[j]);
                ++i;
                --j;
            }
        }
        // [lo, j] and [i, hi] remain.
        if (j - lo < hi - i) {
            if (lo < j) QuickSort(base, lo, j, less, budget);
            lo = i;
        } else {
            if (i < hi) QuickSort(base, i, hi, less, budget);
            hi = j;
        }
    }
}

template <class Less>
void RunSort(std::vector<Entry>& entries, const Less& less) {
    const int budget = 2 * (std::bit_width(entries.size()) + 1);
    QuickSort(entries.data(), 0, static_cast<std::ptrdiff_t>(entries.size()) - 1, less, budget);
}

// Folder texts are shared by many records: rank each distinct text once, then the
// records sort by rank alone.
void RankFolders(std::vector<Entry>& entries) {
    static const std::string kEmpty;
    std::vector<const std::string*> distinct;
    distinct.reserve(entries.size());
    for (const Entry& e : entries)
        distinct.push_back(e.rec->Folder ? e.rec->Folder.get() : &kEmpty);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());

    std::vector<std::pair<const std::string*, std::uint64_t>> ranked(distinct.size());
    std::vector<std::size_t> byText(distinct.size());
    for (std::size_t i = 0; i < byText.size(); ++i)
        byText[i] = i;
    std::sort(byText.begin(), byText.end(),
              [&](std::size_t a, std::size_t b) { return CompareUpper(*distinct[a], *distinct[b]) < 0; });
    std::uint64_t rank = 0;
    for (std::size_t i = 0; i < byText.size(); ++i) {
        if (i > 0 && CompareUpper(*distinct[byText[i - 1]], *distinct[byText[i]]) != 0) ++rank;
        ranked[byText[i]] = {distinct[byText[i]], rank};
    }
    // ranked is in pointer order, as distinct was.
    for (Entry& e : entries) {
        const std::string* key = e.rec->Folder ? e.rec->Folder.get() : &kEmpty;
        auto it = std::lower_bound(ranked.begin(), ranked.end(), key,
                                   [](const auto& r, const std::string* k) { return r.first < k; });
        e.k0 = it->second;
    }
}

} // namespace

void SortFileRecords(std::span<FileInfo*> records, int column, int direction) {
    if (column < 0 || column > 5 || records.size() < 2) return;
    const bool dir1 = direction != 0;
    std::vector<Entry> entries(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        entries[i] = Entry{0, 0, records[i]};

    if (column == 0) {
        for (Entry& e : entries)
            PrefixKey(e.rec->Name, e.k0, e.k1);
        RunSort(entries, NameLess{dir1});
    } else {
        if (column == 1) {
            RankFolders(entries);
        } else {
            for (Entry& e : entries) {
                const FileInfo& f = *e.rec;
                e.k0 = column == 2   ? SignedKey(f.Condition)
                       : column == 3 ? SignedKey(f.Size)
                       : column == 4 ? DoubleKey(f.Created)
                                     : DoubleKey(f.Modified);
            }
        }
        // Path runs A to Z in the ascending state; the numbers and dates run from the
        // largest or newest.
        const bool largestFirst = column == 1 ? dir1 : !dir1;
        if (largestFirst)
            for (Entry& e : entries)
                e.k0 = ~e.k0;
        RunSort(entries, KeyLess{});
    }
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i] = entries[i].rec;
}

} // namespace dorvane
