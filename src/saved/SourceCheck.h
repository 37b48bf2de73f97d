#pragma once
// Before a found file of a saved scan is read, each source must still be what was
// scanned. A source may have moved: a path whose identity matches a saved source's stands
// in for it, and the drives are pointed there.

#include <string>
#include <vector>

#include "saved/SourceIdentity.h"
#include "volume/DriveInfo.h"

namespace dorvane {

class Catalogue;

struct SourceCheckResult {
    bool Ok = false;
    // One line per source that is missing or changed, or per given path that matches none.
    std::vector<std::string> Problems;
    // The saved paths of the sources that are missing or changed.
    std::vector<std::string> Refused;
};

// Checks every saved source against its path, or against one of movedTo (another path to
// the same bytes). On success the drives, listed and the catalogue's, read from the paths
// found.
SourceCheckResult CheckSources(const std::vector<SourceIdentity>& saved,
                               const std::vector<std::string>& movedTo, TDriveInfoArray& drives,
                               Catalogue& catalogue);

} // namespace dorvane
