/*
 * Secure erase of an NTFS volume's free space, in a fixed order. The volume is opened over the
 * writer's own bytes, its health is checked, and SurveyNtfs reads the MFT into an NtfsSurvey;
 * nothing is written unless both succeed. Then every cluster the survey's volume bitmap calls free
 * is filled and synced. After that, Stages runs its three passes over the places the survey
 * recorded: MFT records, then folder index blocks, then $LogFile. All writes go through the same
 * VolumeWriter, the running flag is checked between and inside the passes, and a final sync
 * decides the outcome.
 */
#include "erase/NtfsFreeSpace.h"

#include <algorithm>
#include <memory>

#include "base/MessageIds.h"
#include "base/Texts.h"
#include "erase/CleanProgress.h"
#include "erase/FreeSpaceFill.h"
#include "erase/NtfsEraseLayout.h"
#include "erase/NtfsHealth.h"
#include "erase/NtfsSurvey.h"
#include "erase/VolumeWriter.h"
#include "ntfs/AllocationBitmap.h"
#include "ntfs/MftRecord.h"
#include "ntfs/NtfsLayout.h"
#include "ntfs/NtfsVolume.h"
#include "ntfs/VolumeBytes.h"

namespace dorvane {

namespace {

using namespace ntfs_erase;

// The MFT is read 1024 records at a time; with 1024-byte records that is 1 MiB per read.
constexpr std::uint32_t kChunkRecords = 1024;
// $LogFile is checked and rewritten in pieces of 1 MiB, and the 0xFF fill buffer has this size.
constexpr std::int64_t kLogPiece = 1 << 20;

// True when all n bytes equal value; n = 0 gives true.
bool Uniform(const std::uint8_t* p, std::size_t n, std::uint8_t value) {
    return std::all_of(p, p + n, [value](std::uint8_t b) { return b == value; });
}

// The writes of the three stages, each to places the survey found.
class Stages {
  public:
    Stages(VolumeWriter& writer, NtfsVolume& volume, MftRecords& records, const NtfsSurvey& survey,
           CleanProgress& progress, const std::atomic<bool>& running, const Texts& texts)
        : writer_(writer), volume_(volume), records_(records), survey_(survey), progress_(progress),
          running_(running), texts_(texts) {}

    // Free records become clean ones; live records lose what lies past their end and past
    // the end of their index root's entries.
    bool Records() {
        const std::uint32_t size = records_.RecordBytes();
        std::vector<std::uint8_t> chunk;
        // The loop also stops on cancel, and Records() still returns true then; CleanNtfsFreeSpace
        // turns that into Cancelled.
        for (std::uint32_t first = 0; first < records_.Count() && running_.load(); first += kChunkRecords) {
            const std::uint32_t n = std::min(kChunkRecords, records_.Count() - first);
            if (!records_.Read(first, n, chunk)) continue; // the survey read it: a device now failing
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint32_t number = first + i;
                const std::span<std::uint8_t> raw(chunk.data() + std::size_t{i} * size, size);
                bool ok = true;
                // The survey's MFT bitmap, not the record's own flag, decides whether a record is
                // live.
                if (BitInUse(survey_.mftBitmap, number)) {
                    // Records 0..3 are never rewritten, so they keep matching their copies in
                    // $MFTMirr. A record whose bytes did not change is not written.
                    if (number >= kMirroredRecords && TrimLiveRecord(number, raw)) ok = Put(number, raw);
                } else if (number >= kFirstUserRecord && !IsCleanFreeRecord(raw, number, survey_.usaOffset)) {
                    // CleanedRecord keeps the sequence number and moves to the next update
                    // sequence number.
                    const std::vector<std::uint8_t> clean = CleanedRecord(raw, number, survey_.usaOffset);
                    ok = Put(number, clean);
                }
                if (!ok) return false;
            }
        }
        return true;
    }

    // Deleted entries left in index blocks: the end of each block in use, and every block
    // not in use.
    bool FolderIndexes() {
        std::vector<std::uint8_t> block;
        std::vector<VolumeExtent> where;
        for (const auto& [record, folder] : survey_.folders) {
            if (!folder.hasAllocation) continue;
            // CheckFolders has already required a nonzero multiple of 512, at most 65536, for
            // every folder with an allocation, so these divisions are safe.
            const std::uint32_t s = folder.blockBytes;
            const std::int64_t blocks = folder.allocated / s;
            // Worked example with s = 4096, allocated 16384 and dataSize 8192: blocks is 4 and
            // used is 2, so blocks 2 and 3 are zeroed whole.
            const std::int64_t used = folder.dataSize / s;
            block.resize(s);
            for (std::int64_t b = 0; b < blocks && running_.load(); ++b) {
                // A block that cannot be mapped or read is skipped; it is neither trimmed nor
                // counted as a failure.
                if (!MapStreamBytes(folder.runs, volume_.ClusterBytes(), volume_.VolumeClusters(), b * s, s,
                                    where) ||
                    !Get(where, block.data()))
                    continue;
                bool changed = false;
                // A block counts as in use only when it lies below dataSize and the index bitmap
                // sets its bit. A block below dataSize whose bit is clear is zeroed like one past
                // it.
                if (b < used && BitInUse(folder.bitmap, b)) {
                    changed = TrimIndexBlock(block);
                } else if (!Uniform(block.data(), block.size(), 0)) {
                    std::fill(block.begin(), block.end(), 0);
                    changed = true;
                }
                if (changed && !PutAt(where, block.data())) return false;
            }
        }
        return true;
    }

    // Emptied as ntfs-3g empties it when it mounts a clean volume: all 0xFF.
    bool LogFile() {
        std::vector<VolumeExtent> where;
        // When $LogFile has no size or cannot be mapped, this stage is skipped and reports
        // success.
        if (survey_.logFileBytes <= 0 ||
            !MapStreamBytes(survey_.logFile, volume_.ClusterBytes(), volume_.VolumeClusters(), 0,
                            survey_.logFileBytes, where))
            return true;
        std::vector<std::uint8_t> piece;
        const std::vector<std::uint8_t> fill(kLogPiece, 0xFF);
        for (const VolumeExtent& e : where) {
            for (std::int64_t at = 0; at < e.bytes && running_.load(); at += kLogPiece) {
                const auto n = static_cast<std::size_t>(std::min(kLogPiece, e.bytes - at));
                piece.resize(n);
                // A piece that already reads back as all 0xFF is not written. A piece that cannot
                // be read is written anyway.
                if (writer_.Read(piece.data(), n, e.offset + at).bytes == n && Uniform(piece.data(), n, 0xFF))
                    continue;
                if (const int err = writer_.Write(e.offset + at, fill.data(), n)) {
                    progress_.WriteError(err, texts_);
                    return false;
                }
            }
        }
        return true;
    }

  private:
    // Zeros what lies past a live record's end (user records) and past its index root's
    // entries; true when the record changed (then with its fix-ups for storage again).
    bool TrimLiveRecord(std::uint32_t n, std::span<std::uint8_t> raw) {
        const ByteReader r(raw);
        if (!IsFileRecord(r) || !FixupsMatch(r)) return false;
        // The record's current update sequence number is taken before the fix-ups are undone, and
        // the record is stored again with that same number.
        const std::uint16_t usn = r.u16(r.u16(ntfs::record::kUsaOffset));
        std::vector<std::uint8_t> rec(raw.begin(), raw.end());
        ApplyFixups(rec);
        const ByteReader view(rec.data(), rec.size());
        // The working copy has its fix-ups applied, so flags and offsets are read from the real
        // bytes.
        if (!(RecordFlags(view) & ntfs::record::kFlagInUse)) return false;
        bool changed = false;
        // Only records from 24 up lose the bytes past their bytes-in-use. In-use system records
        // 4..23 only have their index root trimmed.
        if (n >= kFirstUserRecord) changed = ZeroSpan(rec, view.u32(record::kBytesInUse), rec.size());
        AttributeWalker walk(view);
        while (auto a = walk.Next()) {
            // Only a resident $I30 index root is trimmed; other attributes are left as they are.
            if (a->Type() != attr::kIndexRoot || a->NonResident() || !IsFolderIndexAttribute(*a)) continue;
            const std::uint64_t value = a->Offset() + a->Bytes().u16(ntfs::attr::kValueOffset);
            const std::uint64_t header = value + indexroot::kHeader;
            // The value's end is clamped to the attribute's own length, so a larger stated value
            // length cannot reach into the next attribute.
            const std::uint64_t valueEnd =
                std::min<std::uint64_t>(value + a->ValueLength(), a->Offset() + a->Bytes().size());
            // The 16-byte index header must fit inside the value before its length and allocated
            // size are read.
            if (header + indexheader::kBytes > valueEnd) continue;
            const std::uint32_t length = view.u32(header + indexheader::kIndexLength);
            const std::uint32_t allocated = view.u32(header + indexheader::kAllocatedSize);
            if (length < indexheader::kBytes) continue;
            // ZeroSpan comes first in this expression so it runs for every root even after an
            // earlier change, which || would otherwise short-circuit. Worked example: length 0x38
            // and allocated 0x58 zero header+0x38 up to header+0x58, or up to valueEnd if that is
            // smaller.
            changed = ZeroSpan(rec, header + length, std::min<std::uint64_t>(header + allocated, valueEnd)) ||
                      changed;
        }
        // The caller's raw bytes change only when something was zeroed and the fix-ups could be
        // stored again. Otherwise raw keeps its original bytes and nothing is written.
        if (!changed || !ProtectFixups(rec, usn)) return false;
        std::copy(rec.begin(), rec.end(), raw.begin());
        return true;
    }

    // Zeros the end of an index block in use past its entries; true when it changed.
    static bool TrimIndexBlock(std::vector<std::uint8_t>& block) {
        const ByteReader r(block.data(), block.size());
        // A block without the "INDX" signature, or whose fix-ups do not match, is left unwritten.
        if (r.u32(0) != indexblock::kSignature || !FixupsMatch(r)) return false;
        const std::uint16_t usn = r.u16(r.u16(ntfs::record::kUsaOffset));
        ApplyFixups(block);
        const std::uint64_t header = indexblock::kHeader;
        const std::uint32_t length = r.u32(header + indexheader::kIndexLength);
        const std::uint32_t allocated = r.u32(header + indexheader::kAllocatedSize);
        // The zeroed range runs from the end of the entries to the block's allocated size, and
        // ZeroSpan clamps it to the block's length. The block is stored again with its old update
        // sequence number.
        if (length < indexheader::kBytes || !ZeroSpan(block, header + length, header + allocated))
            return false;
        return ProtectFixups(block, usn);
    }

    // Reads the extents in order into one contiguous buffer; a short read of any extent gives
    // false.
    bool Get(const std::vector<VolumeExtent>& where, std::uint8_t* dest) {
        for (const VolumeExtent& e : where) {
            const auto n = static_cast<std::uint64_t>(e.bytes);
            if (writer_.Read(dest, n, e.offset).bytes != n) return false;
            dest += n;
        }
        return true;
    }

    // Writes consecutive bytes of data to each extent in turn. The first write error is reported
    // to progress and stops the loop.
    bool PutAt(const std::vector<VolumeExtent>& where, const std::uint8_t* data) {
        for (const VolumeExtent& e : where) {
            if (const int err = writer_.Write(e.offset, data, static_cast<std::uint64_t>(e.bytes))) {
                progress_.WriteError(err, texts_);
                return false;
            }
            data += e.bytes;
        }
        return true;
    }

    bool Put(std::uint32_t n, std::span<const std::uint8_t> record) {
        std::vector<VolumeExtent> where;
        // A record whose place in the MFT cannot be mapped is left as it is rather than failing
        // the stage.
        return !records_.Where(n, where) || PutAt(where, record.data());
    }

    VolumeWriter& writer_;
    NtfsVolume& volume_;
    MftRecords& records_;
    const NtfsSurvey& survey_;
    CleanProgress& progress_;
    const std::atomic<bool>& running_;
    const Texts& texts_;
};

} // namespace

CleanOutcome CleanNtfsFreeSpace(VolumeWriter& writer, const CleanTarget&, CleanReport& report,
                                const std::atomic<bool>& running, const Texts& texts) {
    CleanProgress progress(report);
    progress.Percent(0, 1);
    NtfsVolume volume(nullptr);
    std::string problem;
    // The volume is read through the same writer that later writes to it, over its whole length.
    const NtfsOpenResult opened =
        volume.Open(std::make_unique<SourceBytes>(writer, 0, writer.Length()), true);
    // Any open failure, or a boot sector or first MFT record taken from a backup, leaves the
    // health as Unreadable. That gives the needs-repair message below, not the not-shut-down one.
    NtfsHealth health = NtfsHealth::Unreadable;
    if (opened != NtfsOpenResult::Ok)
        problem =
            opened == NtfsOpenResult::NotNtfs ? "the NTFS boot sector is damaged" : "the MFT cannot be read";
    else if (volume.BootOffset() != 0 || volume.MftFromMirror())
        problem = "the boot sector or the MFT's first record is damaged";
    else
        health = CheckNtfsHealth(volume, problem);
    if (health == NtfsHealth::Dirty) {
        progress.Error(0, texts.Msg(msg::VolumeNotShutDown) + " (" + problem + ")");
        return CleanOutcome::Failed;
    }
    MftRecords records(volume, writer);
    std::optional<NtfsSurvey> survey;
    // The MFT is surveyed only on a Clean volume.
    if (health == NtfsHealth::Clean) survey = SurveyNtfs(volume, records, running, problem);
    if (!survey) {
        // SurveyNtfs returns without a problem only when it was cancelled, so that case is
        // reported as a cancel, not a failure.
        if (!running.load() && problem.empty()) return CleanOutcome::Cancelled;
        progress.Error(0, texts.Msg(msg::FileSystemNeedsRepair, problem));
        return CleanOutcome::Failed;
    }

    FreeClusterSpace space;
    space.count = volume.VolumeClusters();
    space.clusterBytes = static_cast<std::uint32_t>(volume.ClusterBytes());
    // The lambda refers to the survey by reference; survey stays alive for the whole of
    // FillFreeClusters.
    space.isFree = [&](std::int64_t c) { return !BitInUse(survey->volumeBitmap, c); };
    space.countFreeOnly = false;
    space.total = space.count;
    // Free clusters are filled and synced before any MFT record, index block or $LogFile page is
    // rewritten.
    const bool filled = FillFreeClusters(writer, space, progress, running, texts);
    // A sync error is reported only when no error was reported before it, so the first error is
    // the one kept.
    if (const int e = writer.Sync(); e && !progress.Failed()) progress.WriteError(e, texts);
    if (progress.Failed()) return CleanOutcome::Failed;
    if (!filled || !running.load()) return CleanOutcome::Cancelled;

    Stages stages(writer, volume, records, *survey, progress, running, texts);
    progress.Post(CleanCode::StageTotal, kNtfsStages);
    bool ok = true;
    // Each stage runs only while no stage has failed and no cancel has come, and each posts its
    // number out of kNtfsStages (3).
    if (ok && running.load()) {
        progress.Post(CleanCode::Stage, 1);
        ok = stages.Records();
    }
    if (ok && running.load()) {
        progress.Post(CleanCode::Stage, 2);
        ok = stages.FolderIndexes();
    }
    if (ok && running.load()) {
        progress.Post(CleanCode::Stage, 3);
        ok = stages.LogFile();
    }
    // The final sync runs even after a cancel or failure, so any writes already made reach the
    // device.
    if (const int e = writer.Sync(); e && !progress.Failed()) progress.WriteError(e, texts);
    if (progress.Failed()) return CleanOutcome::Failed;
    // A cancel during the last stage still gives Cancelled, even though every stage returned true.
    return running.load() ? CleanOutcome::Done : CleanOutcome::Cancelled;
}

} // namespace dorvane
