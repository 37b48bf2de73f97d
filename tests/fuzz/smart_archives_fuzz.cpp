// Fuzzes the carving detectors of ZIP, ARJ, RAR and 7z archives and PDF documents: signature tests, measures
// and the detection loop over an input taken as a whole device.

#include "fuzz/SmartFuzz.h"
#include "smartscan/TypeMask.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dorvane::fuzz::CarveInput(data, size, dorvane::kMaskArchives | dorvane::kMaskOtherDocs);
    return 0;
}
