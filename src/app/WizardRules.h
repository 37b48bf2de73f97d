#pragma once
// The scan wizard's decisions without its widgets: the order of its pages, the best and
// good scan mode for the answers, the settings a chosen mode writes, and which drives a
// list of queued folders selects.

#include <optional>
#include <string>
#include <vector>

#include "engine/ProgramSettings.h"

namespace dorvane {

enum class WizardReason { None, Deleted, Formatted, Damaged, Unknown };
enum class WizardFormat { None, Same, Changed, Unknown };
enum class WizardData { None, Pictures, MsOffice, OpenOffice, OtherDocuments, Archives, All };
enum class WizardPerformance { None, Speed, Quality, Balanced };

// Scan-mode codes; the name and text messages are ScanModeNameBase / ScanModeTextBase + code.
enum WizardScanMode : int { kModeDefault = 0, kModeDeep = 1, kModeRaw = 2, kModeSmart = 3 };

struct WizardAnswers {
    WizardReason reason = WizardReason::None;
    WizardFormat format = WizardFormat::None;
    WizardData data = WizardData::None;
    WizardPerformance performance = WizardPerformance::None;
};

struct WizardChoices {
    WizardScanMode best = kModeDefault;
    std::optional<WizardScanMode> good; // none: the good choice is hidden
};

// Needs the reason, the data answer and the performance answer (and the format answer
// after "formatted").
WizardChoices ChooseScanModes(const WizardAnswers& a);

// Writes the chosen mode's options into s (the rest of s stays as it is).
void ApplyScanMode(TProgramSettings& s, WizardScanMode mode, const WizardAnswers& a);

enum class WizardPage { Welcome, Reason, Format, Data, Performance, SelectDrives, Finish };

// The format page only follows "formatted", in both directions.
WizardPage NextPage(WizardPage page, WizardReason reason);
WizardPage PreviousPage(WizardPage page, WizardReason reason);

// A drive is selected for a folder list exactly when its letter begins one of the
// folders, letter case aside.
bool DriveHoldsQueuedFolder(char letter, const std::vector<std::string>& folders);

} // namespace dorvane
