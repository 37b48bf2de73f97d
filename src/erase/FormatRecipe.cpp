/*
 * Gathers from a volume's boot sector and label what is needed to make its file system again, and
 * turns that into an argument list for mkfs.fat or mkntfs. RecipeFor reads the label first, then
 * fills the size fields only when the boot sector is valid and of the expected kind. Fields left
 * at 0 make Arguments leave the matching options out, so the tool chooses them.
 */
#include "erase/FormatRecipe.h"

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "base/ByteReader.h"
#include "base/Utf16.h"
#include "fat/FatDirEntry.h"
#include "ntfs/MftRecord.h"
#include "ntfs/NtfsBoot.h"
#include "ntfs/NtfsVolume.h"
#include "ntfs/VolumeBytes.h"
#include "volume/ByteSource.h"

namespace dorvane {

namespace {

// Offsets shared by the FAT and NTFS boot sectors.
constexpr unsigned kMedia = 0x15;
constexpr unsigned kSectorsPerTrack = 0x18;
constexpr unsigned kHeads = 0x1A;
constexpr unsigned kHiddenSectors = 0x1C;
constexpr std::size_t kFatLabelBytes = 11;
constexpr unsigned kFat16LabelAt = 0x2B;
constexpr unsigned kFat32LabelAt = 0x47;
// Caps how many root entries RawFatLabel scans for a label entry.
constexpr std::int64_t kRootEntriesLooked = 4096;

// Cuts trailing spaces and NULs from an 11-byte field: "DATA" followed by seven spaces gives
// "DATA".
std::string Trimmed(const std::uint8_t* bytes) {
    std::string s(reinterpret_cast<const char*>(bytes), kFatLabelBytes);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

void TakeDiskGeometry(const ByteReader& r, FormatRecipe& recipe) {
    recipe.sectorsPerTrack = r.u16(kSectorsPerTrack);
    recipe.heads = r.u16(kHeads);
    recipe.hiddenSectors = r.u32(kHiddenSectors);
}

} // namespace

int ExactFatWidth(const FatBootSector& boot) {
    if (boot.FatSize16 == 0 && boot.FatSize32 != 0) return 32;
    // Otherwise the width comes from DataClusters(false): 4084 data clusters give 12, and 4085
    // give 16.
    return boot.DataClusters(false) < 4085 ? 12 : 16;
}

const char* FormatRecipe::Tool() const {
    return kind == Kind::Fat ? "mkfs.fat" : "mkntfs";
}

std::vector<std::string> FormatRecipe::Arguments(const std::string& file) const {
    std::vector<std::string> a{Tool()};
    auto add = [&a](const char* option, std::uint32_t value) {
        a.emplace_back(option);
        a.push_back(std::to_string(value));
    };
    // Geometry the old volume had on its disk; a tool told nothing guesses it.
    const bool geometry = heads > 0 && heads <= 255 && sectorsPerTrack > 0 && sectorsPerTrack <= 63;
    if (kind == Kind::Fat) {
        if (fatWidth) add("-F", static_cast<std::uint32_t>(fatWidth));
        // sectorBytes is nonzero only when RecipeFor accepted the boot sector, so the layout
        // options are passed together or not at all.
        if (sectorBytes) {
            add("-S", sectorBytes);
            add("-s", sectorsPerCluster);
            add("-f", fatCount);
            add("-R", reservedSectors);
            // Passes the root entry count only for FAT12/16, and only when it is nonzero.
            if (fatWidth != 32 && rootEntries) add("-r", rootEntries);
            add("-h", hiddenSectors);
            a.emplace_back("-M");
            // Writes the media byte as two upper-case hex digits: 240 gives "0xF0".
            a.push_back(fmt::format("0x{:02X}", media));
            if (geometry) {
                a.emplace_back("-g");
                a.push_back(fmt::format("{}/{}", heads, sectorsPerTrack));
            }
        }
        a.emplace_back("--mbr=n");
        if (!label.empty()) {
            a.emplace_back("-n");
            a.emplace_back(kFatLabelStandIn);
        }
    } else {
        a.emplace_back("-Q");
        a.emplace_back("-F"); // the staging file is no block device
        a.emplace_back("-q");
        if (sectorBytes) {
            add("-s", sectorBytes);
            add("-c", clusterBytes);
            add("-p", hiddenSectors);
            if (geometry) {
                add("-H", heads);
                add("-S", sectorsPerTrack);
            }
        }
        if (!label.empty()) {
            a.emplace_back("-L");
            a.push_back(label);
        }
    }
    a.push_back(file);
    return a;
}

std::string RawFatLabel(ByteSource& volume) {
    std::uint8_t sector[kFatBootSectorBytes] = {};
    const ByteReader r(sector, static_cast<std::size_t>(volume.Read(sector, sizeof sector, 0).bytes));
    if (!VerifyFatBootSector(r)) return {};
    const FatBootSector b = FatBootSector::Parse(r);
    // Here FAT32 means any sector whose 16-bit table size is 0.
    const bool fat32 = b.FatSize16 == 0;
    // Computes the FAT32 root's first cluster the same way FatLayout::ClusterOffset does. Only
    // that cluster is scanned.
    const std::int64_t root =
        fat32 ? (b.FirstDataSector(true) + (std::int64_t{b.RootCluster} - 2) * b.SectorsPerCluster) *
                    b.BytesPerSector
              : b.RootRegionOffset();
    // With 4096-byte clusters that is 128 entries, and a FAT12/16 root of 512 entries gives 512.
    // Neither goes past kRootEntriesLooked.
    const std::int64_t entries = std::min<std::int64_t>(
        (fat32 ? b.ClusterBytes() : b.RootRegionBytes()) / kFatEntryBytes, kRootEntriesLooked);
    FatDirEntry e;
    for (std::int64_t i = 0; i < entries; ++i) {
        if (volume.Read(e.bytes.data(), e.bytes.size(), root + i * kFatEntryBytes).bytes != e.bytes.size())
            break;
        // A first byte of 0 ends the folder, so no label entry can follow.
        if (e.First() == 0) break;
        if (!e.Deleted() && !e.IsLongNamePiece() && (e.Attributes() & kAttrVolume))
            return Trimmed(e.bytes.data());
    }
    const std::string field = Trimmed(sector + (fat32 ? kFat32LabelAt : kFat16LabelAt));
    // A field reading "NO NAME" counts as no label.
    return field == "NO NAME" ? std::string() : field;
}

std::string NtfsLabel(ByteSource& volume) {
    constexpr std::uint32_t kVolumeRecord = 3;
    constexpr std::uint32_t kVolumeName = 0x60;
    NtfsVolume ntfs(nullptr);
    std::vector<std::uint8_t> record;
    // The label comes from $Volume's record and its resident name attribute. Any failure to open,
    // read or find them gives an empty string.
    if (ntfs.Open(std::make_unique<SourceBytes>(volume, 0, volume.Length()), true) != NtfsOpenResult::Ok ||
        !ntfs.ReadFileRecord(kVolumeRecord, record, false))
        return {};
    const auto name = FindAttribute(ByteReader(record.data(), record.size()), kVolumeName);
    std::string label;
    if (name && !name->NonResident()) AppendUtf16Le(name->Value(), label);
    return label;
}

std::optional<FormatRecipe> RecipeFor(std::uint8_t fsType, ByteSource& volume) {
    std::uint8_t bytes[kFatBootSectorBytes] = {};
    const std::span<const std::uint8_t> sector(
        bytes, static_cast<std::size_t>(volume.Read(bytes, sizeof bytes, 0).bytes));
    const ByteReader r(sector.data(), sector.size());
    FormatRecipe recipe;
    // The label is taken even when the boot sector is refused. In that case FAT32 still asks for
    // width 32, while FAT12/16 leaves the width to the tool.
    if (fsType == 1 || fsType == 2) {
        recipe.kind = FormatRecipe::Kind::Fat;
        recipe.label = RawFatLabel(volume);
        recipe.fatWidth = fsType == 2 ? 32 : 0;
        if (!VerifyFatBootSector(r)) return recipe;
        const FatBootSector b = FatBootSector::Parse(r);
        const int width = ExactFatWidth(b);
        // A boot sector of the other kind says nothing about this one.
        if ((fsType == 2) != (width == 32) || b.NumFats < 1 || b.NumFats > 2) return recipe;
        recipe.fatWidth = width;
        recipe.sectorBytes = b.BytesPerSector;
        recipe.sectorsPerCluster = b.SectorsPerCluster;
        recipe.fatCount = b.NumFats;
        recipe.reservedSectors = b.ReservedSectors;
        recipe.rootEntries = b.RootEntries;
        recipe.media = r.u8(kMedia);
        TakeDiskGeometry(r, recipe);
        return recipe;
    }
    if (fsType == 3) {
        recipe.kind = FormatRecipe::Kind::Ntfs;
        recipe.label = NtfsLabel(volume);
        if (!IsNtfsBootSector(sector)) return recipe;
        const NtfsBootFields f = ReadNtfsBootFields(sector);
        // Clusters over 65536 bytes give no size fields, so the tool picks its own.
        if (!HasVolumeGeometry(f) || f.ClusterBytes() > 65536) return recipe;
        recipe.sectorBytes = f.BytesPerSector;
        recipe.clusterBytes = static_cast<std::uint32_t>(f.ClusterBytes());
        TakeDiskGeometry(r, recipe);
        return recipe;
    }
    return std::nullopt;
}

} // namespace dorvane
