/*
 * Wraps libblkid to name the file system in a stretch of an open descriptor and to list a disk's
 * partition table. Each call builds its own probe inside a ProbeHandle, which frees it on every
 * return path. ProbeFilesystem enables only superblock probing and ProbePartitions only partition
 * probing, and both turn libblkid's values into plain strings and byte counts.
 */
#include "volume/FsProbe.h"

#include <algorithm>
#include <blkid/blkid.h>
#include <cctype>

#include "base/CheckedMath.h"

namespace dorvane {

namespace {

// pr stays null when libblkid cannot allocate a probe, and both probe functions test for that
// first.
struct ProbeHandle {
    blkid_probe pr = blkid_new_probe();
    ~ProbeHandle() {
        if (pr) blkid_free_probe(pr);
    }
};

std::string Lookup(blkid_probe pr, const char* name) {
    const char* data = nullptr;
    size_t len = 0;
    if (blkid_probe_lookup_value(pr, name, &data, &len) != 0 || !data) return {};
    std::string s(data, len);
    // Trailing NUL bytes are trimmed so that a value compares equal to a plain literal such as
    // "vfat".
    while (!s.empty() && s.back() == '\0')
        s.pop_back();
    return s;
}

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

} // namespace

std::string FsProbeResult::Name() const {
    // For FAT, TYPE gives the family and VERSION the width, so "vfat" with VERSION "FAT32" is
    // named FAT32, and an empty version gives plain FAT.
    if (Type == "vfat" || Type == "msdos") return Version.empty() ? "FAT" : Upper(Version);
    return Upper(Type);
}

FsProbeResult ProbeFilesystem(int fd, std::int64_t offset, std::int64_t size) {
    FsProbeResult r;
    ProbeHandle h;
    if (!h.pr || size <= 0) return r;
    if (blkid_probe_set_device(h.pr, fd, offset, size) != 0) return r;
    blkid_probe_enable_partitions(h.pr, 0);
    blkid_probe_enable_superblocks(h.pr, 1);
    blkid_probe_set_superblocks_flags(h.pr, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_TYPE | BLKID_SUBLKS_VERSION);
    int found = blkid_do_safeprobe(h.pr);
    // A negative result gets one more probe, restricted to the NTFS and FAT superblocks.
    if (found < 0) {
        // A read failed somewhere another file system's signature would lie (a bad sector):
        // the file systems analysed here may still be recognised by their own sectors.
        static const char* kOwn[] = {"ntfs", "vfat", nullptr};
        blkid_reset_probe(h.pr);
        blkid_probe_filter_superblocks_type(h.pr, BLKID_FLTR_ONLYIN, const_cast<char**>(kOwn));
        found = blkid_do_safeprobe(h.pr);
    }
    // Nothing found, or a retry that still fails, leaves all three strings empty.
    if (found != 0) return r;
    r.Type = Lookup(h.pr, "TYPE");
    r.Version = Lookup(h.pr, "VERSION");
    r.Label = Lookup(h.pr, "LABEL");
    return r;
}

std::optional<std::vector<PartitionEntry>> ProbePartitions(int fd, std::int64_t size) {
    ProbeHandle h;
    if (!h.pr || size <= 0) return std::nullopt;
    if (blkid_probe_set_device(h.pr, fd, 0, size) != 0) return std::nullopt;
    blkid_probe_enable_superblocks(h.pr, 0);
    blkid_probe_enable_partitions(h.pr, 1);
    blkid_probe_set_partitions_flags(h.pr, BLKID_PARTS_ENTRY_DETAILS);
    if (blkid_do_safeprobe(h.pr) != 0) return std::nullopt;
    blkid_partlist ls = blkid_probe_get_partitions(h.pr);
    if (!ls) return std::nullopt;
    const int n = blkid_partlist_numof_partitions(ls);
    if (n <= 0) return std::nullopt;
    std::vector<PartitionEntry> parts;
    // At most 256 entries are read, however many the table reports.
    for (int i = 0; i < n && i < 256; ++i) {
        blkid_partition p = blkid_partlist_get_partition(ls, i);
        if (!p) continue;
        // The table counts 512-byte sectors; a count whose bytes do not fit lies past any disk.
        const auto start = CheckedMul<std::int64_t>(blkid_partition_get_start(p), 512);
        const auto length = CheckedMul<std::int64_t>(blkid_partition_get_size(p), 512);
        if (!start || !length) continue;
        PartitionEntry e;
        e.Start = *start;
        e.Length = *length;
        e.Number = blkid_partition_get_partno(p);
        const int type = blkid_partition_get_type(p);
        // A type of 0 or below is stored as 1, so an entry never carries TypeByte 0.
        e.TypeByte = type > 0 ? static_cast<unsigned>(type) : 1;
        e.Container = blkid_partition_is_extended(p) != 0;
        // Empty entries and entries starting at or past the probed size are dropped; an entry that
        // starts inside but runs past the end is kept.
        if (e.Length > 0 && e.Start >= 0 && e.Start < size) parts.push_back(e);
    }
    // A table whose entries were all dropped is reported as no table at all.
    if (parts.empty()) return std::nullopt;
    return parts;
}

} // namespace dorvane
