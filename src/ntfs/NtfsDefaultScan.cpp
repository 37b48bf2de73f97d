#include "ntfs/NtfsDefaultScan.h"

#include <exception>

#include "core/MessageIds.h"
#include "core/ScanThread.h"
#include "core/Session.h"
#include "ntfs/NtfsTime.h"
#include "ntfs/NtfsVolume.h"

namespace dorvane {

NtfsScanState::NtfsScanState(Session& s, TScanThread* t, NtfsVolume& v, DriveInfo& d)
    : session(s), scan(t), volume(v), drive(d), folders(s, d, v, t), streams(v, RecordFetch::Uncached, t),
      bias(static_cast<int>(-s.utcOffset / 60)) {}

int NtfsDefaultScan(Session& session, TScanThread* scan) {
    try {
        DriveInfo* drive = session.CurrentDrive();
        // A stretch of a disk has no volume to open; the cluster scan covers it.
        if (!drive || drive->Unallocated()) return 0;
        NtfsVolume volume(&session);
        switch (volume.Open(true)) {
        case NtfsOpenResult::Ok:
            break;
        case NtfsOpenResult::ReaderFailed:
        case NtfsOpenResult::NotNtfs:
            return 0;
        case NtfsOpenResult::MftFailed:
            // A box on the main thread; from the worker it goes to the log.
            if (scan) {
                ReportLog(session, scan, session.Msg(msg::CannotLoadMft));
            } else {
                session.Log(session.Msg(msg::CannotLoadMft), LogKind::Error, true);
            }
            return 1;
        }
        NtfsScanState state(session, scan, volume, *drive);
        const std::size_t first = session.catalogue.Count();
        if (ScanMft(state)) {
            ReportProgress(session, scan, 0);
            RateConditions(state, first, session.catalogue.Count());
        }
        ReportProgress(session, scan, 0);
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace dorvane
