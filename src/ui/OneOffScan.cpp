#include "ui/OneOffScan.h"

#include "engine/ProgramSettings.h"
#include "smartscan/TypeMask.h"

namespace dorvane::ui {

void ApplyOneOffOptions(TProgramSettings& s, OneOffKind kind) {
    const bool deep = kind == OneOffKind::DeepScan;
    s.kfs = deep;
    s.rts = true;
    s.efo = false;
    s.cft = deep;
    s.ds = deep;
    s.sms = !deep;
    s.mask1 = static_cast<std::int32_t>(kMaskAllTypes);
    s.tune = 7;
    s.rs = false;
    s.dtex = !deep;
    s.zf = false;
    s.efs = false;
}

} // namespace dorvane::ui
