/*
 * Overwrites a settings object with a fixed option set. DeepScan turns on folder structure, header
 * checks and deep scanning. SmartScan instead turns on smart scanning over all types and detection
 * of existing files.
 */
#include "ui/OneOffScan.h"

#include "engine/ProgramSettings.h"
#include "smartscan/TypeMask.h"

namespace dorvane::ui {

void ApplyOneOffOptions(TProgramSettings& s, OneOffKind kind) {
    const bool deep = kind == OneOffKind::DeepScan;
    s.keepFolderStructure = deep;
    s.restoreTimestamps = true;
    s.fatOptimization = false;
    s.checkFileHeaders = deep;
    s.deepScan = deep;
    s.smartScan = !deep;
    s.smartTypeMask = static_cast<std::int32_t>(kMaskAllTypes);
    s.deepScanTune = 7;
    s.rawScan = false;
    s.detectExistingFiles = !deep;
    s.detectZeroSizedFiles = false;
    s.efsRestore = false;
}

} // namespace dorvane::ui
