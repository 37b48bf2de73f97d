#pragma once
// Shared body of the carving fuzz targets: the input is a device. Every detector of the
// family is asked about its first sector and measures from there whatever the signature
// test says; then the detection loop runs over the whole input, once with every other
// sector marked as a live file's.

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "smartscan/CarveLoop.h"
#include "smartscan/MemoryStream.h"
#include "smartscan/StandardDetectors.h"

namespace dorvane::fuzz {

struct NullSink final : CarveSink {
    void Carved(const CarvedFile&) override {}
};

// mask is the same on every call of one target.
inline void CarveInput(const std::uint8_t* data, std::size_t size, std::uint32_t mask) {
    static CarveContext cx; // the buffers of one run, reused as a scan reuses them
    static const SmartRegistry registry = [mask] {
        SmartRegistry r;
        RegisterStandardDetectors(r);
        r.EnableDetectors(mask);
        return r;
    }();
    static CarveLoop loop(registry, cx);

    MemoryStream stream({data, size});
    const ByteReader first(data, size < 512 ? size : 512);
    for (const TSmartFilterRec& r : registry.Entries()) {
        if (!r.enabled) continue;
        (void)r.info.detect(cx, stream, 0, first, r.info.typeId);
        (void)r.info.measure(cx, stream, 0, r.info.typeId);
    }

    NullSink sink;
    for (const bool live : {false, true}) {
        MemoryStream device({data, size});
        device.SetCopyOnly(live); // the copying path too
        if (live)
            for (std::size_t at = 512; at < size; at += 1024)
                device.MarkAllocated(at, 512);
        loop.Run(device, {0, size, 512}, sink);
    }
}

} // namespace dorvane::fuzz
