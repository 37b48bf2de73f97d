// Fuzzes the carving detectors of compound-file Office documents and the OOXML and OpenDocument packages:
// signature tests, measures and the detection loop over an input taken as a whole device.

#include "fuzz/SmartFuzz.h"
#include "smartscan/TypeMask.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dorvane::fuzz::CarveInput(data, size, dorvane::kMaskMsOffice | dorvane::kMaskOpenOffice);
    return 0;
}
