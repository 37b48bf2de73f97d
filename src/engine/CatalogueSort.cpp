#include "engine/CatalogueSort.h"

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

// k0, k1: the key; pos: the record's place before the sort, which breaks ties so that
// equal keys keep their order and sorting twice changes nothing.
struct Entry {
    std::uint64_t k0;
    std::uint64_t k1;
    FileInfo* rec;
    std::uint64_t pos;
};

// Keys that decide the order alone (direction already folded in).
struct KeyLess {
    bool operator()(const Entry& a, const Entry& b) const {
        return a.k0 < b.k0 || (a.k0 == b.k0 && a.k1 < b.k1);
    }
};

// Hoare-style quicksort with the middle element as pivot (keys never tie: see Entry). Recursion goes into the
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

void RunSort(Entry* base, std::ptrdiff_t lo, std::ptrdiff_t hi) {
    const int budget = 2 * (std::bit_width(static_cast<std::size_t>(hi - lo + 1)) + 1);
    QuickSort(base, lo, hi, KeyLess{}, budget);
}

// Name keys: 15 upper-cased bytes of the name from offset, big-endian, then how many
// bytes remain (16 = more than this window). Two names whose keys differ are ordered by
// them exactly as the ordinal comparison would; equal keys with 16 remaining need the
// next window.
constexpr std::size_t kWindow = 15;

void WindowKey(Entry& e, std::size_t offset, bool descending) {
    const std::string& s = e.rec->Name;
    const std::size_t rest = s.size() > offset ? s.size() - offset : 0;
    unsigned char b[kWindow] = {};
    const std::size_t n = std::min(rest, kWindow);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = kUpper[static_cast<unsigned char>(s[offset + i])];
    std::uint64_t k0 = 0;
    std::uint64_t k1 = 0;
    for (std::size_t i = 0; i < 8; ++i)
        k0 = (k0 << 8) | b[i];
    for (std::size_t i = 8; i < kWindow; ++i)
        k1 = (k1 << 8) | b[i];
    k1 = (k1 << 8) | std::min<std::size_t>(rest, kWindow + 1);
    e.k0 = descending ? ~k0 : k0;
    e.k1 = descending ? ~k1 : k1;
}

// The records are spread over memory in no order the sort knows: ask for them ahead.
constexpr std::size_t kAhead = 8;

void PrefetchRecord(const std::vector<Entry>& entries, std::size_t i, std::size_t end) {
    if (i + 2 * kAhead < end) __builtin_prefetch(entries[i + 2 * kAhead].rec);
}

void PrefetchName(const std::vector<Entry>& entries, std::size_t i, std::size_t end) {
    PrefetchRecord(entries, i, end);
    if (i + kAhead < end) __builtin_prefetch(entries[i + kAhead].rec->Name.data());
}

// Sorts by the first window, then each run of names that agree on it by the next window,
// and so on: every comparison is two integers, never a walk through two strings.
void SortByName(std::vector<Entry>& entries, bool descending) {
    struct Run {
        std::ptrdiff_t lo;
        std::ptrdiff_t hi;
        std::size_t offset;
    };
    std::vector<Run> work{{0, static_cast<std::ptrdiff_t>(entries.size()) - 1, 0}};
    while (!work.empty()) {
        const Run run = work.back();
        work.pop_back();
        for (std::ptrdiff_t i = run.lo; i <= run.hi; ++i) {
            PrefetchName(entries, static_cast<std::size_t>(i), static_cast<std::size_t>(run.hi) + 1);
            WindowKey(entries[static_cast<std::size_t>(i)], run.offset, descending);
        }
        RunSort(entries.data(), run.lo, run.hi);
        // Runs of equal keys whose names go on past this window sort again further on.
        const std::size_t next = run.offset + kWindow;
        for (std::ptrdiff_t i = run.lo; i <= run.hi;) {
            const Entry& first = entries[static_cast<std::size_t>(i)];
            std::ptrdiff_t j = i + 1;
            while (j <= run.hi && entries[static_cast<std::size_t>(j)].k0 == first.k0 &&
                   entries[static_cast<std::size_t>(j)].k1 == first.k1)
                ++j;
            const std::uint64_t rest = (descending ? ~first.k1 : first.k1) & 0xFF;
            if (j - i > 1 && rest > kWindow) {
                work.push_back({i, j - 1, next});
            } else if (j - i > 1) { // equal names
                for (std::ptrdiff_t k = i; k < j; ++k) {
                    Entry& e = entries[static_cast<std::size_t>(k)];
                    e.k0 = e.pos;
                    e.k1 = 0;
                }
                RunSort(entries.data(), i, j - 1);
            }
            i = j;
        }
    }
}

// Folder texts are shared by many records: rank each distinct text once, then the
// records sort by rank alone.
void RankFolders(std::vector<Entry>& entries) {
    static const std::string kEmpty;
    auto text = [](std::uint64_t address) { return reinterpret_cast<const std::string*>(address); };
    // One pass over the records: each entry keeps its text's address in k1.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        PrefetchRecord(entries, i, entries.size());
        const SharedText& folder = entries[i].rec->Folder;
        entries[i].k1 = reinterpret_cast<std::uint64_t>(folder ? folder.get() : &kEmpty);
    }
    std::vector<std::uint64_t> distinct(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        distinct[i] = entries[i].k1;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());

    std::vector<std::uint32_t> byText(distinct.size());
    for (std::uint32_t i = 0; i < byText.size(); ++i)
        byText[i] = i;
    std::sort(byText.begin(), byText.end(), [&](std::uint32_t a, std::uint32_t b) {
        return CompareUpper(*text(distinct[a]), *text(distinct[b])) < 0;
    });
    // rank[i] belongs to distinct[i]; equal texts at different addresses share a rank.
    std::vector<std::uint64_t> rank(distinct.size());
    std::uint64_t r = 0;
    for (std::size_t i = 0; i < byText.size(); ++i) {
        if (i > 0 && CompareUpper(*text(distinct[byText[i - 1]]), *text(distinct[byText[i]])) != 0) ++r;
        rank[byText[i]] = r;
    }
    for (Entry& e : entries) {
        const auto it = std::lower_bound(distinct.begin(), distinct.end(), e.k1);
        e.k0 = rank[static_cast<std::size_t>(it - distinct.begin())];
    }
}

} // namespace

void SortFileRecords(std::span<FileInfo*> records, int column, int direction) {
    if (column < 0 || column > 5 || records.size() < 2) return;
    const bool dir1 = direction != 0;
    std::vector<Entry> entries(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        entries[i] = Entry{0, 0, records[i], i};

    if (column == 0) {
        SortByName(entries, dir1);
    } else {
        if (column == 1) {
            RankFolders(entries);
        } else {
            for (std::size_t i = 0; i < entries.size(); ++i) {
                PrefetchRecord(entries, i, entries.size());
                Entry& e = entries[i];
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
        for (Entry& e : entries) {
            if (largestFirst) e.k0 = ~e.k0;
            e.k1 = e.pos;
        }
        RunSort(entries.data(), 0, static_cast<std::ptrdiff_t>(entries.size()) - 1);
    }
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i] = entries[i].rec;
}

} // namespace dorvane
