#pragma once
// The analysers and data readers this build has, for the scan driver and recovery.

#include "core/DataReaders.h"
#include "core/ScanDriver.h"

namespace dorvane {

AnalyserSet DefaultAnalysers();
DataReaders DefaultReaders();

} // namespace dorvane
