#pragma once
// What an analyser's run over one drive came to. Unlike a read's result, where 0 is
// success, the scan driver reports a drive whose result is below kScanRan as unreadable.

namespace dorvane {

enum [[nodiscard]] ScanResult : int{
    kScanFailed = 0, // the drive's bytes, boot sector or tables could not be had
    kScanRan = 1,    // the analyser ran (also when stopped or cut short by damage)
};

} // namespace dorvane
