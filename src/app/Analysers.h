#pragma once
// The one place that knows every analyser and data reader of this build; both programs
// and the tests get them from here.

#include "app/ScanDriver.h"
#include "engine/DataReaders.h"
#include "engine/ScanContext.h"
#include "smartscan/SmartScan.h"
#include "volume/DriveList.h"

namespace dorvane {

AnalyserSet DefaultAnalysers();
// What the file systems lend the signature scan: allocation and small-record files.
SmartScanHooks DefaultSmartScanHooks();
DataReaders DefaultReaders();
// What the drive list asks of file systems it cannot read through the kernel.
void RegisterVolumeQueries(DriveSources& sources);
// The header check ("cft") every session hands its analysers.
HeaderCheck DefaultHeaderCheck();

} // namespace dorvane
