#pragma once
// What a reader could not hand over as real bytes: sectors whose read failed and sectors
// past the end of the source or the volume. Readers keep running totals; a caller takes
// one before reading a file and compares afterwards to learn whether any byte it got was
// not the disk's own.

#include <cstdint>

namespace dorvane {

struct ReadDamage {
    std::uint64_t UnreadableSectors = 0; // the device failed them; their bytes are zeros
    std::uint64_t MissingSectors = 0;    // past the end of the source (a cut image) or the volume

    std::uint64_t Sectors() const { return UnreadableSectors + MissingSectors; }
    bool Any() const { return Sectors() != 0; }

    ReadDamage& operator+=(const ReadDamage& o) {
        UnreadableSectors += o.UnreadableSectors;
        MissingSectors += o.MissingSectors;
        return *this;
    }
    // What happened since an earlier snapshot of the same totals.
    friend ReadDamage operator-(const ReadDamage& now, const ReadDamage& before) {
        return {now.UnreadableSectors - before.UnreadableSectors, now.MissingSectors - before.MissingSectors};
    }
    friend bool operator==(const ReadDamage&, const ReadDamage&) = default;
};

} // namespace dorvane
