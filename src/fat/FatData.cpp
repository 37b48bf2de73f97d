#include "fat/FatData.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ReadResult.h"
#include "core/Session.h"
#include "fat/FatVolume.h"

namespace dorvane {

namespace {

// The record's drive is current while its data is read.
class CurrentDriveScope {
  public:
    CurrentDriveScope(Session& s, int drive) : session_(s), saved_(s.currentDrive) { s.currentDrive = drive; }
    ~CurrentDriveScope() { session_.currentDrive = saved_; }
    CurrentDriveScope(const CurrentDriveScope&) = delete;
    CurrentDriveScope& operator=(const CurrentDriveScope&) = delete;

  private:
    Session& session_;
    int saved_;
};

} // namespace

int CopyFatFileData(Session& session, const FileInfo& file, DataSink& sink) {
    session.stopRequest = false;
    if (file.DriveIndex >= session.drives.size()) return kReadDiskOpen;
    CurrentDriveScope scope(session, file.DriveIndex);
    FatOpenStatus status;
    std::unique_ptr<FatVolume> volume = FatVolume::Open(session, false, status);
    if (!volume) return kReadDiskOpen;

    const std::uint32_t cs = volume->ClusterBytes();
    if (cs == 0) return file.Size > 0 ? kReadVolumeError : kReadOk;
    std::vector<std::uint8_t> buffer(cs);
    std::int64_t written = 0;
    bool readFailed = false;
    std::uint64_t cur = file.Location >= 0 ? static_cast<std::uint64_t>(file.Location) : 0;
    while (written < file.Size) {
        if (session.stopRequest.load()) return kReadStopped;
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

int ReadFatFileData(Session& session, const FileInfo& file, DataSink& sink, bool /*recovery*/) {
    return CopyFatFileData(session, file, sink);
}

} // namespace dorvane
