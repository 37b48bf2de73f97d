#include "core/DefaultAnalysers.h"

namespace dorvane {

AnalyserSet DefaultAnalysers() {
    AnalyserSet set;
    return set;
}

} // namespace dorvane
