// Fuzzes the carving detectors of JPEG, BMP, PNG, GIF and TIFF: signature tests, measures
// and the detection loop over an input taken as a whole device.

#include "fuzz/SmartFuzz.h"
#include "smartscan/TypeMask.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dorvane::fuzz::CarveInput(data, size, dorvane::kMaskImages);
    return 0;
}
