/*
 * Builds the drive list from the block disks found in sysfs and from image files named in
 * DriveSources. Each disk or image yields its partitions, or itself when it has none, as volumes
 * through AddVolume, which probes type and label, fills geometry and assigns a letter. Unallocated
 * stretches, found by carving the layout and listed volumes out of the whole disk, follow its
 * volumes. Disk numbers count the disks and opened images in order. An image volume already listed
 * at the same path and offset is reused, not added again.
 */
#include "volume/DriveList.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sys/statvfs.h>

#include <fmt/format.h>

#include "base/CheckedMath.h"
#include "volume/BlockDevices.h"
#include "volume/BootProbe.h"
#include "volume/ByteSource.h"
#include "volume/Device.h"
#include "volume/DriveLetters.h"
#include "volume/FsProbe.h"
#include "volume/ImageSource.h"
#include "volume/MountTable.h"
#include "volume/RegionList.h"
#include "volume/TskImageSource.h"
#include "volume/VolumeGeometry.h"

namespace dorvane {

namespace {

// Extended-partition containers and other slivers hold no file system of their own.
constexpr std::int64_t kMinVolume = 64 * 1024;

// For a partition, DevicePath is its own device file, DeviceOffset is 0 and DiskOffset is its
// start on the disk. For an image, both offsets are the byte offset within the image.
struct VolumeSpec {
    std::string DevicePath; // what to open
    std::int64_t DeviceOffset = 0;
    std::int64_t DiskOffset = 0; // where it lies on its disk
    std::int64_t Length = 0;
    std::string MountPoint;
};

// The cast to unsigned char keeps toupper defined for bytes above 127.
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Fills geometry and sizes: the mounted file system's own figures, else the boot sector's,
// else 512-byte clusters over the extent.
// boot: the boot sector found in place of one the probe could not read, if any.
void FillGeometry(DriveInfo& d, ByteSource& dev, const VolumeSpec& v, const DriveSources& src,
                  const std::optional<BootSectorCopy>& boot) {
    // freeClusters -1 marks the free count as unknown, and FreeBytes then equals TotalBytes.
    std::int64_t clusters = 0, freeClusters = -1;
    struct statvfs st {};
    // statvfs is used only for a mounted volume that reports blocks. f_frsize is preferred, and
    // f_bsize is the fallback when it is 0.
    if (!v.MountPoint.empty() && ::statvfs(v.MountPoint.c_str(), &st) == 0 && st.f_blocks > 0) {
        d.BytesPerCluster = static_cast<std::uint32_t>(st.f_frsize ? st.f_frsize : st.f_bsize);
        // A count that does not fit int64 becomes 0 clusters, and TotalBytes then falls back to
        // the extent length.
        clusters = ToInt64(st.f_blocks).value_or(0);
        freeClusters = ToInt64(st.f_bfree).value_or(-1);
    } else if (auto g = boot ? ReadBootGeometry(dev, v.DeviceOffset, v.Length, boot->Bytes)
                             : ReadBootGeometry(dev, v.DeviceOffset, v.Length)) {
        // The geometry comes from the found boot sector copy when there is one, else from the
        // volume's own first sector.
        d.BytesPerCluster = g->BytesPerCluster;
        clusters = g->TotalClusters;
        freeClusters = g->FreeClusters;
        // NTFS keeps no free count in its boot sector. The callback is asked only when the
        // geometry gave none.
        if (freeClusters < 0 && d.FsType == 3 && src.NtfsFreeClusters)
            freeClusters = src.NtfsFreeClusters(dev, v.DeviceOffset, v.Length);
    } else {
        // Example: a 1 MiB extent gives 2048 clusters of 512 bytes, all counted as free.
        d.BytesPerCluster = 512;
        clusters = v.Length / 512;
        freeClusters = clusters;
    }
    // The boot sector's geometry always fits; the mounted system's is taken on trust.
    d.TotalBytes = SaturatingMul(clusters, d.BytesPerCluster);
    // A zero product, from no clusters or a zero cluster size, falls back to the extent's length.
    if (d.TotalBytes <= 0) d.TotalBytes = d.ExtentLength;
    // Example: 100 free clusters of 4096 bytes give 409600 free bytes.
    d.FreeBytes = freeClusters >= 0 ? SaturatingMul(freeClusters, d.BytesPerCluster) : d.TotalBytes;
    d.SizeMB = static_cast<double>(d.TotalBytes) / 1048576.0;
}

// whole holds the volume at v.DeviceOffset; fd is its descriptor for libblkid, or -1 for
// an image container, whose boot sectors then tell the type and label.
bool AddVolume(TDriveInfoArray& list, const VolumeSpec& v, std::uint32_t diskNumber, std::uint32_t driveType,
               ByteSource* whole, int fd, DriveLetters& letters, const DriveSources& src) {
    std::shared_ptr<DeviceSource> own;
    // With no holder given, the volume's own device is opened whole, from offset 0 to its end. Its
    // descriptor serves libblkid, and own keeps it open until the volume is listed.
    if (!whole) {
        int error = 0;
        own = DeviceSource::Open(v.DevicePath, 0, 0, error);
        if (!own) return false; // no rights or no medium: not listed
        whole = own.get();
        fd = own->Fd();
    }
    DriveInfo d;
    d.DiskNumber = diskNumber;
    d.ExtentOffset = v.DiskOffset;
    d.ExtentLength = v.Length;
    d.DriveType = driveType;
    d.DeviceName = v.DevicePath;
    d.DeviceOffset = v.DeviceOffset;
    // The raw reader's region: the volume's extent on the device it is opened through.
    d.RegionStart = v.DeviceOffset;
    d.RegionEnd = v.DeviceOffset + v.Length;
    d.MountPoint = v.MountPoint;
    // libblkid reads through a descriptor when there is one; image containers are parsed from
    // their boot sector instead.
    const FsProbeResult probe = fd >= 0 ? ProbeFilesystem(fd, v.DeviceOffset, v.Length)
                                        : ProbeBootSector(*whole, v.DeviceOffset, v.Length);
    d.FsName = probe.Name();
    d.Label = probe.Label;
    std::optional<BootSectorCopy> boot;
    // A stray boot sector is searched for only when the probe named no type and a finder is
    // supplied. The copy's file-system name then replaces the probe's.
    if (probe.Type.empty() && src.FindBootSector) {
        boot = src.FindBootSector(*whole, v.DeviceOffset, v.Length);
        if (boot) d.FsName = boot->FsName;
    }
    d.FsType = static_cast<std::uint8_t>(FileSystemKind(d.FsName));
    FillGeometry(d, *whole, v, src, boot);
    // The letter is keyed by device path and offset, so a refresh gives the same volume the same
    // letter.
    d.Letter = letters.LetterFor(v.DevicePath, v.DeviceOffset);
    // A lettered volume is captioned like "C:\". A letterless one is shown as unassigned when its
    // size is known, else as unmounted.
    if (d.Letter != '?')
        d.Caption =
            fmt::format("{}:\\", static_cast<char>(std::toupper(static_cast<unsigned char>(d.Letter))));
    else
        d.Caption = d.TotalBytes > 0 ? src.Unassigned : src.Unmounted;
    // A volume is listed even when no file system was recognised (FsType 0).
    list.push_back(std::move(d));
    return true;
}

// Marks the disk's partitions and volumes and lists every unmarked stretch over 8 MiB.
void AddUnallocated(TDriveInfoArray& list, std::uint32_t diskNumber, const std::string& diskPath,
                    std::int64_t diskSize,
                    const std::vector<std::pair<std::int64_t, std::int64_t>>& partitions,
                    const DriveSources& src) {
    // The starting region covers the whole disk with Mark 0. After partitions and volumes are
    // carved into it, only regions whose Mark is still 0 are offered.
    RegionList regions{{0, diskSize, 0}};
    for (const auto& [start, length] : partitions)
        CarveRegion(regions, 0, length, start);
    for (const auto& d : list)
        if (d.DiskNumber == diskNumber && !d.Unallocated())
            CarveRegion(regions, 1, d.ExtentLength, d.ExtentOffset);
    // Sorting by start lists the stretches in disk order.
    std::sort(regions.begin(), regions.end(),
              [](const Region& a, const Region& b) { return a.Start < b.Start; });
    for (const Region& r : regions) {
        // A layout that reaches past a cut image offers no space there.
        if (r.Mark != 0 || r.Start >= diskSize) continue;
        // Example: a region from 900 to 1100 on a 1000-byte image is clipped to 100 bytes.
        std::int64_t start = r.Start, length = std::min(r.Length, diskSize - r.Start);
        // A stretch exactly kMinUnallocated long is skipped as well.
        if (length <= kMinUnallocated) continue;
        if (start == 0) {
            // A stretch from the disk's first byte is shifted past kFirstTrackBytes and shortened
            // by the same amount.
            start = kFirstTrackBytes;
            length -= kFirstTrackBytes;
        }
        DriveInfo d;
        d.DiskNumber = diskNumber;
        d.ExtentOffset = d.RegionStart = start;
        d.ExtentLength = d.TotalBytes = d.FreeBytes = length;
        d.RegionEnd = start + length;
        d.SizeMB = static_cast<double>(length) / 1048576.0;
        d.DriveType = 3;
        d.Letter = '?';
        // A non-empty PhysicalPath is what makes Unallocated() true for this entry.
        d.PhysicalPath = diskPath;
        d.DeviceName = diskPath;
        d.DeviceOffset = start;
        d.Caption = src.Unallocated;
        list.push_back(std::move(d));
    }
}

void AddDisk(TDriveInfoArray& list, const BlockDisk& disk, std::uint32_t number, const MountTable& mounts,
             DriveLetters& letters, const DriveSources& src) {
    // A disk we cannot read has no stretches to offer either.
    Device whole;
    // The open only tests that the disk can be read and is closed at once; each volume is opened
    // again by AddVolume.
    if (!whole.Open(disk.Path)) return;
    whole.Close();
    const std::uint32_t type = disk.Removable ? 2 : 3;
    std::vector<std::pair<std::int64_t, std::int64_t>> layout;
    // A disk without partitions is listed as one volume from its first byte.
    if (disk.Partitions.empty()) {
        VolumeSpec v{disk.Path, 0, 0, disk.Size, mounts.MountPointOf(disk.Major, disk.Minor)};
        AddVolume(list, v, number, type, nullptr, -1, letters, src);
    } else {
        for (const auto& p : disk.Partitions) {
            // Every partition joins the layout, including those too small to list, so none is
            // offered as unallocated space.
            layout.emplace_back(p.Start, p.Length);
            if (p.Length < kMinVolume) continue;
            VolumeSpec v{p.Path, 0, p.Start, p.Length, mounts.MountPointOf(p.Major, p.Minor)};
            AddVolume(list, v, number, type, nullptr, -1, letters, src);
        }
    }
    // Unallocated stretches come after the disk's volumes so that their extents are carved out
    // too.
    AddUnallocated(list, number, disk.Path, disk.Size, layout, src);
}

std::string AbsolutePath(const std::string& given) {
    // The error_code overload does not throw; on failure it yields an empty path, so the result is
    // empty. The normalised absolute path lets differently written names of one image match.
    std::error_code ec;
    return std::filesystem::absolute(given, ec).lexically_normal().string();
}

// at >= 0: one volume from that byte offset, the partition table not read.
bool AddImage(TDriveInfoArray& list, const std::string& given, std::int64_t at, std::uint32_t number,
              const MountTable& mounts, DriveLetters& letters, const DriveSources& src,
              std::vector<std::string>& errors) {
    const std::string path = AbsolutePath(given);
    const OpenedSource opened = OpenImageSource(path, 0, 0);
    if (!opened.Source) {
        const std::string text = fmt::format("Cannot open image \"{}\"", path);
        // A library's reason text is preferred; otherwise the errno is formatted.
        errors.push_back(opened.Reason.empty() ? FormatOsError(text, opened.Error)
                                               : fmt::format("{}: {}", text, opened.Reason));
        return false;
    }
    ByteSource& whole = *opened.Source;
    const std::int64_t size = whole.Length();
    // Fewer than 512 bytes cannot hold even one boot sector.
    if (size < 512) {
        errors.push_back(fmt::format("Image \"{}\" is too small to hold a volume", path));
        return false;
    }
    // libblkid reads plain images through their descriptor; containers have none.
    const auto* raw = dynamic_cast<const DeviceSource*>(&whole);
    const auto* container = dynamic_cast<const TskImageSource*>(&whole);
    const int fd = raw ? raw->Fd() : -1;
    if (at >= 0) {
        // The offset must leave a full 512-byte sector. Example: in a 4096-byte image, 3584 is
        // accepted and 3585 refused.
        if (at > size - 512) {
            errors.push_back(fmt::format("Offset {} is past the end of \"{}\" ({} bytes)", at, path, size));
            return false;
        }
        // The volume runs from the offset to the end of the image.
        VolumeSpec v{path, at, at, size - at, mounts.MountPointOfImage(path, at)};
        return AddVolume(list, v, number, 3, &whole, fd, letters, src);
    }
    // Plain images have their table read by libblkid through the descriptor, and containers supply
    // their own. With neither, or with no table, the whole image is one volume.
    std::optional<std::vector<PartitionEntry>> parts;
    if (raw)
        parts = ProbePartitions(fd, size);
    else if (container)
        parts = container->Partitions();
    if (parts) {
        std::vector<std::pair<std::int64_t, std::int64_t>> layout;
        for (const auto& p : *parts) {
            layout.emplace_back(p.Start, p.Length);
            // Extended-partition containers and slivers are skipped but stay in the layout, so
            // they are not offered as unallocated.
            if (p.Container || p.Length < kMinVolume) continue;
            // A partition that reaches past a cut image is shortened to the image's end.
            const std::int64_t length = std::min(p.Length, size - p.Start);
            VolumeSpec v{path, p.Start, p.Start, length, mounts.MountPointOfImage(path, p.Start)};
            AddVolume(list, v, number, 3, &whole, fd, letters, src);
        }
        AddUnallocated(list, number, path, size, layout, src);
    } else {
        VolumeSpec v{path, 0, 0, size, mounts.MountPointOfImage(path, 0)};
        AddVolume(list, v, number, 3, &whole, fd, letters, src);
    }
    // An opened image counts as a disk even when none of its volumes was recognised.
    return true;
}

} // namespace

// FAT32 is tested before FAT because "FAT" matches both. Examples: "vfat" gives 1, "FAT32" gives
// 2, "ntfs" gives 3, "ext4" gives 0.
int FileSystemKind(const std::string& fsName) {
    const std::string n = Upper(fsName);
    if (n.find("FAT32") != std::string::npos) return 2;
    if (n.find("FAT") != std::string::npos) return 1;
    if (n.find("NTFS") != std::string::npos) return 3;
    return 0;
}

EnumerateResult EnumerateDrives(const DriveSources& src, DriveLetters& letters) {
    EnumerateResult r;
    // The mount table is loaded once and shared by every disk and image.
    const MountTable mounts = MountTable::Load(src.MountInfo, src.SysBlock);
    std::uint32_t number = 0;
    if (src.Devices) {
        for (const auto& disk : ListBlockDisks(src.SysBlock, src.DevDir)) {
            // Loop devices over images are reached through the image itself.
            if (disk.Name.rfind("loop", 0) == 0) continue;
            // Every disk takes a number, even one AddDisk cannot open and so lists nothing for.
            AddDisk(r.Drives, disk, number++, mounts, letters, src);
        }
    }
    for (const auto& image : src.Images) {
        const bool added = AddImage(r.Drives, image, -1, number, mounts, letters, src, r.Errors);
        // ImageDisks holds each image's disk number, or -1 when it could not be added, so the
        // number sequence has no gaps.
        r.ImageDisks.push_back(added ? static_cast<int>(number++) : -1);
    }
    for (const auto& v : src.ImageVolumes) {
        const std::string path = AbsolutePath(v.Path);
        // Only listed volumes match, not unallocated stretches. A volume the Images pass already
        // listed is then reused by its index.
        const auto same = std::find_if(r.Drives.begin(), r.Drives.end(), [&](const DriveInfo& d) {
            return !d.Unallocated() && d.DeviceName == path && d.DeviceOffset == v.Offset;
        });
        if (same != r.Drives.end()) {
            r.ImageVolumeDrives.push_back(static_cast<int>(same - r.Drives.begin()));
        } else if (AddImage(r.Drives, path, v.Offset, number, mounts, letters, src, r.Errors)) {
            ++number;
            r.ImageVolumeDrives.push_back(static_cast<int>(r.Drives.size()) - 1);
        } else {
            r.ImageVolumeDrives.push_back(-1);
        }
    }
    return r;
}

} // namespace dorvane
