#pragma once
// After a cluster scan of a source that has shown it cannot give every byte (shorter than
// the volume it holds, or a read that failed), the files rated "Excellent" are read back
// as recovery would read them; one whose bytes do not all come is rated by the share that
// did.

#include <cstddef>

#include "engine/DataReaders.h"
#include "engine/ScanContext.h"

namespace dorvane {

// Whether ctx's open raw reader has met a failed read, or its device ends before the
// volume the probe found.
[[nodiscard]] bool SourceShowedDamage(const ScanContext& ctx);

// Reads back the catalogue's files from index first on whose condition is 100, when the
// source showed damage. Stops with the scan.
void ReadBackOnDamagedSource(ScanContext& ctx, const DataReaders& readers, std::size_t first);

} // namespace dorvane
