/*
 * Decides whether an NTFS volume may be erased by reading two things: the dirty flag in $Volume's
 * volume information, and $LogFile's first 4096-byte restart page. The $Volume check runs first
 * and returns at once on anything but Clean. A volume counts as clean when its log page is all
 * 0xFF, or when its restart area has no client in use or the clean flag set. Every answer other
 * than Clean also sets problem to a reason.
 */
#include "erase/NtfsHealth.h"

#include <algorithm>
#include <vector>

#include "erase/NtfsEraseLayout.h"
#include "ntfs/MftRecord.h"
#include "ntfs/NtfsVolume.h"

namespace dorvane {

namespace {

using namespace ntfs_erase;

// Unreadable covers a $Volume record that cannot be read and one without a resident value of at
// least 2 flag bytes; only a set dirty bit gives Dirty.
NtfsHealth VolumeFlags(NtfsVolume& volume, std::string& problem) {
    std::vector<std::uint8_t> rec;
    if (!volume.ReadFileRecord(kVolumeRecord, rec, false)) {
        problem = "$Volume cannot be read";
        return NtfsHealth::Unreadable;
    }
    const auto info = FindAttribute(ByteReader(rec.data(), rec.size()), attr::kVolumeInformation);
    if (!info || info->NonResident() || !info->Value().has(volinfo::kFlags, 2)) {
        problem = "$Volume has no volume information";
        return NtfsHealth::Unreadable;
    }
    if (info->Value().u16(volinfo::kFlags) & volinfo::kDirty) {
        problem = "the volume is marked dirty";
        return NtfsHealth::Dirty;
    }
    return NtfsHealth::Clean;
}

// The first restart page: all 0xFF (emptied, as ntfs-3g leaves it), or a restart area
// with no client in use or the clean flag set.
NtfsHealth LogFileState(NtfsVolume& volume, std::string& problem) {
    std::vector<std::uint8_t> rec;
    std::optional<Attribute> data;
    if (volume.ReadFileRecord(kLogFileRecord, rec, false))
        data = FindAttribute(ByteReader(rec.data(), rec.size()), ntfs::kData);
    // The log must be non-resident and hold at least one whole restart page.
    if (!data || !data->NonResident() || data->DataSize() < logfile::kPageBytes) {
        problem = "$LogFile cannot be read";
        return NtfsHealth::Unreadable;
    }
    RunMap runs;
    runs.AddExtent(*data);
    runs.Finish();
    // Whole clusters covering 4096 bytes are read: 8 clusters of 512 bytes, or 1 cluster of 65536
    // bytes, which is then cut back to 4096.
    const std::int64_t clusters =
        static_cast<std::int64_t>((logfile::kPageBytes + volume.ClusterBytes() - 1) / volume.ClusterBytes());
    std::vector<std::uint8_t> page(
        static_cast<std::size_t>(clusters * static_cast<std::int64_t>(volume.ClusterBytes())));
    // A read that succeeds but adds to the volume's damage record still counts as unreadable.
    const auto before = volume.Damage();
    if (!volume.ReadClusterRange(runs, 0, clusters, page.data()) || volume.Damage() != before) {
        problem = "$LogFile cannot be read";
        return NtfsHealth::Unreadable;
    }
    page.resize(logfile::kPageBytes);
    if (std::all_of(page.begin(), page.end(), [](std::uint8_t b) { return b == 0xFF; }))
        return NtfsHealth::Clean;
    const ByteReader raw(page.data(), page.size());
    if (raw.u32(0) != logfile::kRestartSignature) {
        problem = "the log file's restart page is not recognised";
        return NtfsHealth::Unreadable;
    }
    // The fix-ups are applied only after the RSTR signature is seen; the area offset and flags are
    // read from the fixed page.
    ApplyFixups(page);
    const ByteReader r(page.data(), page.size());
    const std::uint16_t area = r.u16(logfile::kRestartAreaOffset);
    // Both fields lie before kAreaFlags + 2, so this one range check covers them.
    if (!r.has(area + logfile::kAreaFlags, 2)) {
        problem = "the log file's restart area lies outside its page";
        return NtfsHealth::Unreadable;
    }
    const bool idle = r.u16(area + logfile::kClientInUseList) == logfile::kNoClient;
    const bool clean = (r.u16(area + logfile::kAreaFlags) & logfile::kVolumeIsClean) != 0;
    if (!idle && !clean) {
        problem = "the log file holds unfinished work";
        return NtfsHealth::Dirty;
    }
    return NtfsHealth::Clean;
}

} // namespace

// Dirty or Unreadable from $Volume is returned without reading $LogFile.
NtfsHealth CheckNtfsHealth(NtfsVolume& volume, std::string& problem) {
    const NtfsHealth flags = VolumeFlags(volume, problem);
    if (flags != NtfsHealth::Clean) return flags;
    return LogFileState(volume, problem);
}

} // namespace dorvane
