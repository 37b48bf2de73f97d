#include "volume/DriveList.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sys/statvfs.h>

#include <fmt/format.h>

#include "base/CheckedMath.h"
#include "volume/BlockDevices.h"
#include "volume/Device.h"
#include "volume/DriveLetters.h"
#include "volume/FsProbe.h"
#include "volume/MountTable.h"
#include "volume/RegionList.h"
#include "volume/VolumeGeometry.h"

namespace dorvane {

namespace {

// Extended-partition containers and other slivers hold no file system of their own.
constexpr std::int64_t kMinVolume = 64 * 1024;

struct VolumeSpec {
    std::string DevicePath; // what to open
    std::int64_t DeviceOffset = 0;
    std::int64_t DiskOffset = 0; // where it lies on its disk
    std::int64_t Length = 0;
    std::string MountPoint;
};

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Fills geometry and sizes: the mounted file system's own figures, else the boot sector's,
// else 512-byte clusters over the extent.
void FillGeometry(DriveInfo& d, Device& dev, const VolumeSpec& v, const DriveSources& src) {
    std::int64_t clusters = 0, freeClusters = -1;
    struct statvfs st {};
    if (!v.MountPoint.empty() && ::statvfs(v.MountPoint.c_str(), &st) == 0 && st.f_blocks > 0) {
        d.BytesPerCluster = static_cast<std::uint32_t>(st.f_frsize ? st.f_frsize : st.f_bsize);
        clusters = ToInt64(st.f_blocks).value_or(0);
        freeClusters = ToInt64(st.f_bfree).value_or(-1);
    } else if (auto g = ReadBootGeometry(dev, v.DeviceOffset, v.Length)) {
        d.BytesPerCluster = g->BytesPerCluster;
        clusters = g->TotalClusters;
        freeClusters = g->FreeClusters;
        if (freeClusters < 0 && d.FsType == 3 && src.NtfsFreeClusters)
            freeClusters = src.NtfsFreeClusters(dev, v.DeviceOffset, v.Length);
    } else {
        d.BytesPerCluster = 512;
        clusters = v.Length / 512;
        freeClusters = clusters;
    }
    // The boot sector's geometry always fits; the mounted system's is taken on trust.
    d.TotalBytes = SaturatingMul(clusters, d.BytesPerCluster);
    if (d.TotalBytes <= 0) d.TotalBytes = d.ExtentLength;
    d.FreeBytes = freeClusters >= 0 ? SaturatingMul(freeClusters, d.BytesPerCluster) : d.TotalBytes;
    d.SizeMB = static_cast<double>(d.TotalBytes) / 1048576.0;
}

bool AddVolume(TDriveInfoArray& list, const VolumeSpec& v, std::uint32_t diskNumber, std::uint32_t driveType,
               Device* shared, DriveLetters& letters, const DriveSources& src) {
    Device own;
    Device* dev = shared;
    if (!dev) {
        if (!own.Open(v.DevicePath)) return false; // no rights or no medium: not listed
        dev = &own;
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
    const FsProbeResult probe = ProbeFilesystem(dev->Fd(), v.DeviceOffset, v.Length);
    d.FsName = probe.Name();
    d.Label = probe.Label;
    d.FsType = static_cast<std::uint8_t>(FileSystemKind(d.FsName));
    FillGeometry(d, *dev, v, src);
    d.Letter = letters.LetterFor(v.DevicePath, v.DeviceOffset);
    if (d.Letter != '?')
        d.Caption =
            fmt::format("{}:\\", static_cast<char>(std::toupper(static_cast<unsigned char>(d.Letter))));
    else
        d.Caption = d.TotalBytes > 0 ? src.Unassigned : src.Unmounted;
    list.push_back(std::move(d));
    return true;
}

// Marks the disk's partitions and volumes and lists every unmarked stretch over 8 MiB.
void AddUnallocated(TDriveInfoArray& list, std::uint32_t diskNumber, const std::string& diskPath,
                    std::int64_t diskSize,
                    const std::vector<std::pair<std::int64_t, std::int64_t>>& partitions,
                    const DriveSources& src) {
    RegionList regions{{0, diskSize, 0}};
    for (const auto& [start, length] : partitions)
        CarveRegion(regions, 0, length, start);
    for (const auto& d : list)
        if (d.DiskNumber == diskNumber && !d.Unallocated())
            CarveRegion(regions, 1, d.ExtentLength, d.ExtentOffset);
    std::sort(regions.begin(), regions.end(),
              [](const Region& a, const Region& b) { return a.Start < b.Start; });
    for (const Region& r : regions) {
        // A layout that reaches past a cut image offers no space there.
        if (r.Mark != 0 || r.Start >= diskSize) continue;
        std::int64_t start = r.Start, length = std::min(r.Length, diskSize - r.Start);
        if (length <= kMinUnallocated) continue;
        if (start == 0) {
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
    if (!whole.Open(disk.Path)) return;
    whole.Close();
    const std::uint32_t type = disk.Removable ? 2 : 3;
    std::vector<std::pair<std::int64_t, std::int64_t>> layout;
    if (disk.Partitions.empty()) {
        VolumeSpec v{disk.Path, 0, 0, disk.Size, mounts.MountPointOf(disk.Major, disk.Minor)};
        AddVolume(list, v, number, type, nullptr, letters, src);
    } else {
        for (const auto& p : disk.Partitions) {
            layout.emplace_back(p.Start, p.Length);
            if (p.Length < kMinVolume) continue;
            VolumeSpec v{p.Path, 0, p.Start, p.Length, mounts.MountPointOf(p.Major, p.Minor)};
            AddVolume(list, v, number, type, nullptr, letters, src);
        }
    }
    AddUnallocated(list, number, disk.Path, disk.Size, layout, src);
}

bool AddImage(TDriveInfoArray& list, const std::string& given, std::uint32_t number, const MountTable& mounts,
              DriveLetters& letters, const DriveSources& src, std::vector<std::string>& errors) {
    std::error_code ec;
    const std::string path = std::filesystem::absolute(given, ec).lexically_normal().string();
    Device dev;
    if (!dev.Open(path)) {
        errors.push_back(FormatOsError(fmt::format("Cannot open image \"{}\"", path), dev.Error()));
        return false;
    }
    if (dev.Size() < 512) {
        errors.push_back(fmt::format("Image \"{}\" is too small to hold a volume", path));
        return false;
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> layout;
    if (auto parts = ProbePartitions(dev.Fd(), dev.Size())) {
        for (const auto& p : *parts) {
            layout.emplace_back(p.Start, p.Length);
            if (p.Container || p.Length < kMinVolume) continue;
            const std::int64_t length = std::min(p.Length, dev.Size() - p.Start);
            VolumeSpec v{path, p.Start, p.Start, length, mounts.MountPointOfImage(path, p.Start)};
            AddVolume(list, v, number, 3, &dev, letters, src);
        }
        AddUnallocated(list, number, path, dev.Size(), layout, src);
    } else {
        VolumeSpec v{path, 0, 0, dev.Size(), mounts.MountPointOfImage(path, 0)};
        AddVolume(list, v, number, 3, &dev, letters, src);
    }
    return true;
}

} // namespace

int FileSystemKind(const std::string& fsName) {
    const std::string n = Upper(fsName);
    if (n.find("FAT32") != std::string::npos) return 2;
    if (n.find("FAT") != std::string::npos) return 1;
    if (n.find("NTFS") != std::string::npos) return 3;
    return 0;
}

EnumerateResult EnumerateDrives(const DriveSources& src, DriveLetters& letters) {
    EnumerateResult r;
    const MountTable mounts = MountTable::Load(src.MountInfo, src.SysBlock);
    std::uint32_t number = 0;
    if (src.Devices) {
        for (const auto& disk : ListBlockDisks(src.SysBlock, src.DevDir)) {
            // Loop devices over images are reached through the image itself.
            if (disk.Name.rfind("loop", 0) == 0) continue;
            AddDisk(r.Drives, disk, number++, mounts, letters, src);
        }
    }
    for (const auto& image : src.Images)
        if (AddImage(r.Drives, image, number, mounts, letters, src, r.Errors)) ++number;
    return r;
}

} // namespace dorvane
