/*
 * Builds a new file system for an erased volume by running the format tool against a temporary
 * sparse file rather than the disk. RecreateFileSystem finds the tool, makes the staging file of
 * the writer's length, runs the tool on it, patches a FAT label where one was asked for, and then
 * copies only the stretches the tool wrote into the volume through the writer. StagingFile owns
 * the temporary file for the whole run, so it is removed on every return path, and the read and
 * write helpers work on its descriptor by absolute offset.
 */
#include "erase/StagedFormat.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <unistd.h>
#include <vector>

#include <fmt/format.h>

#include "base/ByteReader.h"
#include "erase/ToolRun.h"
#include "erase/VolumeWriter.h"
#include "fat/FatBoot.h"
#include "fat/FatDirEntry.h"

namespace dorvane {

namespace {

// CopyWritten reads and writes at most this many bytes (8 MiB) per step.
constexpr std::size_t kCopyChunk = 8u << 20;
constexpr std::size_t kLabelBytes = 11;
// Offsets of the 11-byte volume label inside the boot sector, for the FAT12/16 layout and for the
// FAT32 layout.
constexpr unsigned kFat16LabelAt = 0x2B;
constexpr unsigned kFat32LabelAt = 0x47;

// A sparse file of the volume's length in the temporary folder, gone with this object.
class StagingFile {
  public:
    // mkstemp replaces the trailing XXXXXX in place, which is why pattern is a mutable string and
    // path_ is taken from it only after success; /tmp is used when the temporary folder cannot be
    // found.
    explicit StagingFile(std::int64_t length) {
        std::error_code ec;
        const auto dir = std::filesystem::temp_directory_path(ec);
        std::string pattern = ((ec ? std::filesystem::path("/tmp") : dir) / "dorvane-format-XXXXXX").string();
        fd_ = ::mkstemp(pattern.data());
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        path_ = pattern;
        // Setting the length without writing leaves the file as holes, which CopyWritten can skip;
        // on failure fd_ and path_ stay set so the destructor still removes the file, and errno is
        // kept for the caller.
        if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) error_ = errno;
    }
    ~StagingFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    StagingFile(const StagingFile&) = delete;
    StagingFile& operator=(const StagingFile&) = delete;
    int Fd() const { return fd_; }
    int Error() const { return error_; }
    const std::string& Path() const { return path_; }

  private:
    int fd_ = -1;
    int error_ = 0;
    std::string path_;
};

// Retries on EINTR and on short reads; end of file (0) or any other error gives false, so a read
// past the staging file's end fails.
bool ReadAll(int fd, void* dest, std::size_t n, std::int64_t at) {
    auto* out = static_cast<char*>(dest);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got =
            ::pread(fd, out + done, n - done, static_cast<off_t>(at + static_cast<std::int64_t>(done)));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const void* data, std::size_t n, std::int64_t at) {
    return ::pwrite(fd, data, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
}

// The last non-empty line of what a tool printed.
std::string LastLine(const std::string& text) {
    std::stringstream ss(text);
    std::string line, last;
    while (std::getline(ss, line))
        if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
    return last;
}

// Swaps the stand-in label the FAT tool wrote for the old label's own bytes: in the boot
// sector, its FAT32 backup, and the root folder's label entry.
bool PatchFatLabel(int fd, const std::string& label) {
    std::uint8_t sector[kFatBootSectorBytes];
    if (!ReadAll(fd, sector, sizeof sector, 0)) return false;
    const ByteReader r(sector, sizeof sector);
    if (!VerifyFatBootSector(r)) return false;
    const FatBootSector b = FatBootSector::Parse(r);
    // A zero 16-bit FAT size is taken as the FAT32 layout.
    const bool fat32 = b.FatSize16 == 0;
    std::string bytes = label;
    // The label is padded with spaces to 11 bytes or cut to 11: "DATA" becomes "DATA" followed by
    // seven spaces.
    bytes.resize(kLabelBytes, ' ');
    const auto swap = [&](std::int64_t at) {
        char now[kLabelBytes];
        if (!ReadAll(fd, now, kLabelBytes, at) || std::memcmp(now, kFatLabelStandIn, kLabelBytes) != 0)
            return false;
        return WriteAll(fd, bytes.data(), kLabelBytes, at);
    };
    const unsigned labelAt = fat32 ? kFat32LabelAt : kFat16LabelAt;
    if (!swap(labelAt)) return false;
    // The backup boot sector is patched only when its sector number lies inside the reserved area.
    if (fat32 && b.BackupSector > 0 && b.BackupSector < b.ReservedSectors &&
        !swap(std::int64_t{b.BackupSector} * b.BytesPerSector + labelAt))
        return false;
    // For FAT32 the root folder starts at its first cluster: if the first data sector is 2048, the
    // root cluster 2 and sectors 512 bytes, that is 2048 * 512 = 1,048,576, and only that one
    // cluster is searched.
    const std::int64_t root =
        fat32 ? (b.FirstDataSector(true) + (std::int64_t{b.RootCluster} - 2) * b.SectorsPerCluster) *
                    b.BytesPerSector
              : b.RootRegionOffset();
    const std::int64_t rootBytes = fat32 ? b.ClusterBytes() : b.RootRegionBytes();
    for (std::int64_t at = root; at + kFatEntryBytes <= root + rootBytes; at += kFatEntryBytes) {
        FatDirEntry e;
        if (!ReadAll(fd, e.bytes.data(), e.bytes.size(), at)) return false;
        // A first byte of zero marks the end of the folder's entries, so the search stops there.
        if (e.First() == 0) break;
        if (e.Attributes() == kAttrVolume && std::memcmp(e.bytes.data(), kFatLabelStandIn, kLabelBytes) == 0)
            return WriteAll(fd, bytes.data(), kLabelBytes, at);
    }
    return false;
}

bool AllZero(const std::uint8_t* p, std::size_t n) {
    // Checks that the first byte is zero and that each byte equals the one after it, so all n
    // bytes are zero: for {0,0,0} memcmp compares {0,0} with {0,0}.
    return n == 0 || (p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0);
}

// The stretches of the staging file the tool wrote (all of it where holes cannot be told).
FormatResult CopyWritten(int fd, VolumeWriter& writer, bool volumeZeroed) {
    const std::int64_t length = writer.Length();
    std::vector<std::uint8_t> buf(kCopyChunk);
    std::int64_t at = 0;
    while (at < length) {
        // SEEK_DATA finds the next written byte at or after at; ENXIO means only holes remain, and
        // any other failure copies everything from at to the end.
        off_t data = ::lseek(fd, static_cast<off_t>(at), SEEK_DATA);
        off_t hole = length;
        if (data < 0) {
            if (errno == ENXIO) break;     // nothing written from here on
            data = static_cast<off_t>(at); // no hole finding here: copy everything
        } else {
            hole = ::lseek(fd, data, SEEK_HOLE);
            if (hole < 0) hole = length;
        }
        const std::int64_t end = std::min<std::int64_t>(hole, length);
        for (std::int64_t pos = data; pos < end;) {
            const auto n = static_cast<std::size_t>(std::min<std::int64_t>(end - pos, kCopyChunk));
            if (!ReadAll(fd, buf.data(), n, pos)) return {errno ? errno : EIO, "reading the staging file"};
            // When the volume is already all zero, chunks of zeros are skipped, since writing them
            // changes nothing.
            if (!(volumeZeroed && AllZero(buf.data(), n)))
                if (const int e = writer.Write(pos, buf.data(), n)) return {e, {}};
            pos += static_cast<std::int64_t>(n);
        }
        // Moves past the copied stretch; the at + 1 floor keeps the loop advancing even if end did
        // not move past at.
        at = std::max<std::int64_t>(end, at + 1);
    }
    // The copy counts as done only once the writer's sync succeeds.
    if (const int e = writer.Sync()) return {e, {}};
    return {};
}

} // namespace

// Each failure returns at once with an errno and a detail, and the staging file is removed by its
// destructor whichever way this returns.
FormatResult RecreateFileSystem(const FormatRecipe& recipe, VolumeWriter& writer, bool volumeZeroed) {
    const std::string tool = FindTool(recipe.Tool());
    if (tool.empty()) return {ENOENT, fmt::format("{} is not installed", recipe.Tool())};
    StagingFile staging(writer.Length());
    if (staging.Fd() < 0 || staging.Error())
        return {staging.Error(), fmt::format("cannot make a staging file of {} bytes", writer.Length())};
    const ToolResult run = RunTool(tool, recipe.Arguments(staging.Path()));
    if (!run.started) return {run.error, fmt::format("cannot start {}", tool)};
    // A tool that exits non-zero gives EIO, with its last printed line as the detail.
    if (run.exitCode != 0) {
        const std::string said = LastLine(run.output);
        return {EIO, fmt::format("{} failed{}{}", recipe.Tool(), said.empty() ? "" : ": ", said)};
    }
    if (recipe.kind == FormatRecipe::Kind::Fat && !recipe.label.empty() &&
        !PatchFatLabel(staging.Fd(), recipe.label))
        return {EIO, "the label could not be set"};
    return CopyWritten(staging.Fd(), writer, volumeZeroed);
}

} // namespace dorvane
