/*
 * Reads every MFT record once and gathers, into an NtfsSurvey, what the erase stages will write.
 * It also refuses volumes whose metadata disagree. RecordCheck checks each in-use record, keeps
 * $LogFile's runs, and gathers each folder's $I30 index root, allocation and bitmap under its base
 * record. Free records are checked against the clean form CleanFileRecord builds, and each one
 * that differs is counted. CheckFolders must run last, because it finishes the run maps and checks
 * block sizes before the stages use them. MftRecords maps and reads raw records through the same
 * ByteSource.
 */
#include "erase/NtfsSurvey.h"

#include <algorithm>

#include <fmt/format.h>

#include "erase/NtfsEraseLayout.h"
#include "ntfs/AllocationBitmap.h"
#include "ntfs/MftRecord.h"
#include "ntfs/NtfsLayout.h"
#include "ntfs/NtfsVolume.h"
#include "volume/ByteSource.h"

namespace dorvane {

namespace {

using namespace ntfs_erase;

constexpr std::uint32_t kChunkRecords = 1024;
// An index bitmap larger than 16 MiB is not read.
constexpr std::uint64_t kIndexBitmapMax = 16u << 20;

// What the survey knows of one in-use record; false (with why) when it does not hold together.
class RecordCheck {
  public:
    RecordCheck(NtfsVolume& volume, NtfsSurvey& survey, std::string& problem)
        : volume_(volume), survey_(survey), problem_(problem) {}

    // Keeps a fixed copy of the record in record_, which is reused from record to record.
    bool InUse(std::uint32_t n, std::span<const std::uint8_t> raw) {
        const ByteReader r(raw);
        if (!IsFileRecord(r) || !FixupsMatch(r)) return Fail(fmt::format("MFT record {} is damaged", n));
        record_.assign(raw.begin(), raw.end());
        ApplyFixups(record_);
        const ByteReader rec(record_.data(), record_.size());
        // Reserved records may be marked in use before they are formatted as such.
        if (!(RecordFlags(rec) & ntfs::record::kFlagInUse)) return true;
        // Bytes in use must be 8-aligned, not below the first attribute, and not past the record,
        // because the erase later zeros everything past that point.
        const std::uint32_t used = rec.u32(record::kBytesInUse);
        if (used < rec.u16(ntfs::record::kFirstAttribute) || used > record_.size() || used % 8 != 0)
            return Fail(fmt::format("MFT record {} gives {} bytes in use", n, used));
        const std::uint32_t base = rec.u32(ntfs::record::kBaseRecord);
        AttributeWalker walk(rec);
        // Attributes of an extension record are filed under its base record, so one folder
        // collects parts from several records.
        while (auto a = walk.Next())
            if (!TakeAttribute(n, base ? base : n, *a)) return false;
        return true;
    }

  private:
    bool Fail(std::string text) {
        problem_ = std::move(text);
        return false;
    }

    bool TakeAttribute(std::uint32_t n, std::uint32_t base, const Attribute& a) {
        if (a.NonResident()) {
            runs_.clear();
            if (!DecodeRuns(a, runs_)) return Fail(fmt::format("MFT record {} has a damaged run list", n));
            for (const Run& run : runs_) {
                if (run.Hole()) continue;
                // Any cluster of a live run that the bitmap calls free stops the survey; filling
                // free clusters would otherwise overwrite live data.
                if (run.Lcn < 0 || run.Length > volume_.VolumeClusters() - run.Lcn ||
                    CountClearBits(survey_.volumeBitmap, run.Lcn, run.Length) > 0)
                    return Fail(fmt::format("MFT record {} uses clusters {} to {} that the bitmap calls free",
                                            n, run.Lcn, run.Lcn + run.Length - 1));
            }
        }
        if (n == kLogFileRecord && a.Type() == ntfs::kData && a.NameLength() == 0 && a.NonResident()) {
            survey_.logFile.AddExtent(a);
            // Sizes come only from the extent starting at VCN 0; later extents add only runs.
            if (a.FirstVcn() == 0) survey_.logFileBytes = a.DataSize();
        }
        if (!IsFolderIndexAttribute(a)) return true;
        FolderIndex& folder = survey_.folders[base];
        switch (a.Type()) {
        case attr::kIndexRoot:
            // A folder whose allocation is seen but no resident root has blockBytes 0, which
            // CheckFolders rejects.
            if (!a.NonResident()) folder.blockBytes = a.Value().u32(indexroot::kBlockBytes);
            break;
        case attr::kIndexAllocation:
            if (!a.NonResident())
                return Fail(fmt::format("MFT record {} has a resident index allocation", n));
            folder.runs.AddExtent(a);
            folder.hasAllocation = true;
            if (a.FirstVcn() == 0) {
                folder.allocated = a.AllocatedSize();
                folder.dataSize = a.DataSize();
            }
            break;
        case attr::kBitmap:
            // When a folder has several bitmap attributes, each read replaces the previous one in
            // folder.bitmap.
            if (!volume_.ReadAttributeValue(a, folder.bitmap, kIndexBitmapMax))
                return Fail(fmt::format("the index bitmap of MFT record {} cannot be read", n));
            break;
        default:
            break;
        }
        return true;
    }

    NtfsVolume& volume_;
    NtfsSurvey& survey_;
    std::string& problem_;
    std::vector<std::uint8_t> record_;
    std::vector<Run> runs_;
};

bool CheckFolders(NtfsSurvey& survey, std::string& problem) {
    for (auto& [record, folder] : survey.folders) {
        folder.runs.Finish();
        if (!folder.hasAllocation) continue;
        const std::uint32_t b = folder.blockBytes;
        // The block size must be 512..65536 and a multiple of 512, and dataSize may not exceed
        // allocated. This guards the divisions and block reads in FolderIndexes.
        if (b < ntfs::kFixupStride || b % ntfs::kFixupStride != 0 || b > 65536 || folder.allocated < 0 ||
            folder.dataSize < 0 || folder.dataSize > folder.allocated) {
            problem = fmt::format("the folder index of MFT record {} has blocks of {} bytes", record, b);
            return false;
        }
    }
    survey.logFile.Finish();
    return true;
}

} // namespace

MftRecords::MftRecords(NtfsVolume& volume, ByteSource& io)
    : volume_(volume), io_(io), count_(volume.RecordCount()), recordBytes_(volume.RecordSize()) {}

bool MftRecords::Where(std::uint32_t n, std::vector<VolumeExtent>& out) const {
    return MapStreamBytes(volume_.MftRuns(), volume_.ClusterBytes(), volume_.VolumeClusters(),
                          std::int64_t{n} * recordBytes_, recordBytes_, out);
}

// Reads records first..first+n-1 into out back to back; any unmappable byte or short read gives
// false.
bool MftRecords::Read(std::uint32_t first, std::uint32_t n, std::vector<std::uint8_t>& out) {
    std::vector<VolumeExtent> extents;
    if (!MapStreamBytes(volume_.MftRuns(), volume_.ClusterBytes(), volume_.VolumeClusters(),
                        std::int64_t{first} * recordBytes_, std::int64_t{n} * recordBytes_, extents))
        return false;
    out.resize(static_cast<std::size_t>(n) * recordBytes_);
    std::size_t at = 0;
    for (const VolumeExtent& e : extents) {
        if (io_.Read(out.data() + at, static_cast<std::uint64_t>(e.bytes), e.offset).bytes !=
            static_cast<std::uint64_t>(e.bytes))
            return false;
        at += static_cast<std::size_t>(e.bytes);
    }
    return true;
}

bool IsFolderIndexAttribute(const Attribute& a) {
    // The terminating null is not counted, so 4 UTF-16 units are compared.
    constexpr std::size_t kChars = std::size(kFolderIndexName) - 1;
    if (a.NameLength() != kChars) return false;
    const std::uint16_t at = a.Bytes().u16(attr::kNameOffset);
    for (std::size_t i = 0; i < kChars; ++i)
        if (!a.Bytes().has(at + 2 * i, 2) || a.Bytes().u16(at + 2 * i) != kFolderIndexName[i]) return false;
    return true;
}

std::vector<std::uint8_t> CleanedRecord(std::span<const std::uint8_t> raw, std::uint32_t n,
                                        std::uint16_t usaOffset) {
    const ByteReader r(raw);
    const bool record = IsFileRecord(r);
    // Sequence 0 is replaced by 1, and bytes that are not a file record get sequence 1 and usn 1.
    std::uint16_t sequence = record ? r.u16(record::kSequence) : 1;
    if (sequence == 0) sequence = 1;
    const std::uint16_t usn = record ? NextUsn(r.u16(r.u16(ntfs::record::kUsaOffset))) : 1;
    return CleanFileRecord(static_cast<std::uint32_t>(raw.size()), n, sequence, usn, usaOffset);
}

bool IsCleanFreeRecord(std::span<const std::uint8_t> raw, std::uint32_t n, std::uint16_t usaOffset) {
    const ByteReader r(raw);
    if (!IsFileRecord(r) || r.u16(ntfs::record::kUsaOffset) != usaOffset) return false;
    // The record's own usn is reused, so a clean record compares equal to its rebuilt form byte
    // for byte.
    const std::uint16_t usn = r.u16(usaOffset);
    const std::vector<std::uint8_t> clean =
        CleanFileRecord(static_cast<std::uint32_t>(raw.size()), n, r.u16(record::kSequence), usn, usaOffset);
    return std::equal(clean.begin(), clean.end(), raw.begin(), raw.end());
}

std::optional<NtfsSurvey> SurveyNtfs(NtfsVolume& volume, MftRecords& records,
                                     const std::atomic<bool>& running, std::string& problem) {
    NtfsSurvey survey;
    // Any damage recorded while the bitmaps were loaded also stops the survey.
    if (!volume.LoadMftBitmap(survey.mftBitmap) || !volume.LoadVolumeBitmap(survey.volumeBitmap) ||
        volume.Damage().Any()) {
        problem = "the MFT bitmap or the volume bitmap cannot be read";
        return std::nullopt;
    }
    const ByteReader mft0(volume.MftRecord().data(), volume.MftRecord().size());
    survey.usaOffset = mft0.u16(ntfs::record::kUsaOffset);
    // Only usaOffsets 0x30 and 0x2A are accepted, so CleanFileRecord is always given a layout it
    // knows.
    if (survey.usaOffset != record::kUsaOffset31 && survey.usaOffset != record::kUsaOffset30) {
        problem = fmt::format("MFT records with their update sequence at {:#x} are not known here",
                              survey.usaOffset);
        return std::nullopt;
    }
    const std::uint32_t size = records.RecordBytes();
    if (size < ntfs::kFixupStride || size % ntfs::kFixupStride != 0) {
        problem = fmt::format("MFT records of {} bytes are not known here", size);
        return std::nullopt;
    }
    RecordCheck check(volume, survey, problem);
    std::vector<std::uint8_t> chunk;
    for (std::uint32_t first = 0; first < records.Count(); first += kChunkRecords) {
        // A cancel returns with problem empty, which the caller reports as a cancel.
        if (!running.load()) return std::nullopt;
        const std::uint32_t n = std::min(kChunkRecords, records.Count() - first);
        if (!records.Read(first, n, chunk)) {
            problem = fmt::format("MFT records {} to {} cannot be read", first, first + n - 1);
            return std::nullopt;
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t number = first + i;
            const std::span<const std::uint8_t> raw(chunk.data() + std::size_t{i} * size, size);
            if (BitInUse(survey.mftBitmap, number)) {
                if (!check.InUse(number, raw)) return std::nullopt;
                continue;
            }
            // Free system records below 24 are neither checked nor counted.
            if (number < kFirstUserRecord) continue;
            const ByteReader r(raw);
            // A free record whose own flag says in use means the bitmap and the record disagree,
            // and the survey stops.
            if (IsFileRecord(r) && (RecordFlags(r) & ntfs::record::kFlagInUse)) {
                problem = fmt::format("MFT record {} is in use but the MFT bitmap calls it free", number);
                return std::nullopt;
            }
            if (!IsCleanFreeRecord(raw, number, survey.usaOffset)) ++survey.recordsToClean;
        }
    }
    // Folder checks run only after all records are read, because extension records can add runs to
    // a folder at any point.
    if (!CheckFolders(survey, problem)) return std::nullopt;
    return survey;
}

} // namespace dorvane
