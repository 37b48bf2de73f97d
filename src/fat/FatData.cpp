#include "fat/FatData.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/ReadResult.h"
#include "engine/ScanContext.h"
#include "fat/FatVolume.h"

namespace dorvane {

bool WriteCluster(FatFolderSource& volume, std::uint64_t cluster, std::uint32_t n,
                  std::vector<std::uint8_t>& buffer, DataSink& sink, bool& readFailed,
                  std::int64_t deviceBase) {
    if (buffer.size() < n) buffer.resize(n);
    const std::int64_t at = volume.ClusterOffset(cluster);
    const std::size_t got = volume.Read(buffer.data(), n, at);
    if (got < n) {
        std::memset(buffer.data() + got, 0, n - got);
        readFailed = true;
    }
    const std::int64_t fileOffset = sink.Written();
    if (!sink.Write(buffer.data(), n)) return false;
    if (got == n && at >= 0) sink.Placed({fileOffset, deviceBase + at, n});
    return true;
}

ReadResult CopyFatFileData(ScanContext& ctx, const FileInfo& file, DataSink& sink) {
    FatOpenStatus status;
    std::unique_ptr<FatVolume> volume = FatVolume::Open(ctx, false, status);
    if (!volume) return kReadDiskOpen;

    const std::uint32_t cs = volume->ClusterBytes();
    if (cs == 0) return file.Size > 0 ? kReadVolumeError : kReadOk;
    // No file holds more than the data area: a larger size is a damaged entry, of which
    // nothing is written as if it were the file.
    const std::int64_t size = std::max<std::int64_t>(file.Size, 0);
    if (size > volume->DataBytes()) return kReadRecordBroken;
    bool readFailed = false;
    std::vector<std::uint8_t> buffer(cs);
    std::int64_t written = 0;
    std::uint64_t cur = file.Location >= 0 ? static_cast<std::uint64_t>(file.Location) : 0;
    // A looping chain ends with the size: at most a data area's worth is written.
    while (written < size) {
        if (ctx.Stopped()) return kReadStopped;
        const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::int64_t>(cs, size - written));
        // Past the data area or the end of the source nothing of the file can be read.
        if (!volume->Holds(cur, n)) {
            readFailed = true;
            break;
        }
        // The copy goes on past a cluster that cannot be read and says so at the end.
        if (!WriteCluster(*volume, cur, n, buffer, sink, readFailed, ctx.drive.DeviceOffset))
            return kReadWriteFailed;
        written += n;
        if (written >= size) break;

        std::uint64_t next = volume->NextCluster(static_cast<std::uint32_t>(cur), false);
        // A zeroed (deleted) chain reads on in sequence; a linked one is followed.
        if (next < 2 || next >= volume->EndValue() || next == cur || !volume->ValidCluster(next))
            next = cur + 1;
        cur = next;
    }
    return readFailed ? kReadVolumeError : kReadOk;
}

ReadResult ReadFatFileData(ScanContext& ctx, const FileInfo& file, DataSink& sink, bool /*recovery*/) {
    return CopyFatFileData(ctx, file, sink);
}

} // namespace dorvane
