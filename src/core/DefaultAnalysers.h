#pragma once
// The analysers this build has, for the scan driver.

#include "core/ScanDriver.h"

namespace dorvane {

AnalyserSet DefaultAnalysers();

} // namespace dorvane
