#include "fat/FatData.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/ReadResult.h"
#include "engine/ScanContext.h"
#include "fat/FatVolume.h"

namespace dorvane {

int CopyFatFileData(ScanContext& ctx, const FileInfo& file, DataSink& sink) {
    FatOpenStatus status;
    std::unique_ptr<FatVolume> volume = FatVolume::Open(ctx, false, status);
    if (!volume) return kReadDiskOpen;

    const std::uint32_t cs = volume->ClusterBytes();
    if (cs == 0) return file.Size > 0 ? kReadVolumeError : kReadOk;
    std::vector<std::uint8_t> buffer(cs);
    std::int64_t written = 0;
    bool readFailed = false;
    std::uint64_t cur = file.Location >= 0 ? static_cast<std::uint64_t>(file.Location) : 0;
    while (written < file.Size) {
        if (ctx.Stopped()) return kReadStopped;
        const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::int64_t>(cs, file.Size - written));
        // A cluster outside the data area or that cannot be read gives zeros, never the
        // bytes of the cluster before it; the copy goes on and says so at the end.
        std::size_t got = 0;
        if (volume->ValidCluster(cur)) got = volume->Read(buffer.data(), n, volume->ClusterOffset(cur));
        if (got < n) {
            std::memset(buffer.data() + got, 0, n - got);
            readFailed = true;
        }
        if (!sink.Write(buffer.data(), n)) return kReadWriteFailed;
        written += n;
        if (written >= file.Size) break;

        std::uint64_t next =
            volume->ValidCluster(cur) ? volume->NextCluster(static_cast<std::uint32_t>(cur), false) : 0;
        // A zeroed (deleted) chain reads on in sequence; a linked one is followed.
        if (next < 2 || next >= volume->EndValue() || next == cur || !volume->ValidCluster(next))
            next = cur + 1;
        cur = next;
    }
    return readFailed ? kReadVolumeError : kReadOk;
}

int ReadFatFileData(ScanContext& ctx, const FileInfo& file, DataSink& sink, bool /*recovery*/) {
    return CopyFatFileData(ctx, file, sink);
}

} // namespace dorvane
