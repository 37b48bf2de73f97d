/*
 * Holds the scan wizard's decisions apart from its widgets. ChooseScanModes maps the answers to a
 * best mode and an optional good mode. ApplyScanMode writes the chosen mode's options into the
 * settings. NextPage and PreviousPage walk the pages, with the format page only after a
 * "formatted" reason. DriveHoldsQueuedFolder matches a drive letter against the first character of
 * each queued folder.
 */
#include "app/WizardRules.h"

#include <cctype>

#include "smartscan/TypeMask.h"

namespace dorvane {

namespace {

// Archives count as documents here, so they get the document rules in ChooseScanModes.
bool IsDocuments(WizardData d) {
    return d == WizardData::MsOffice || d == WizardData::OpenOffice || d == WizardData::OtherDocuments ||
           d == WizardData::Archives;
}

// Each specific data answer has its own smart-scan type mask; None and All fall to the default.
std::int32_t DataMask(WizardData d) {
    switch (d) {
    case WizardData::Pictures:
        return static_cast<std::int32_t>(TypeMask(-1));
    case WizardData::Archives:
        return static_cast<std::int32_t>(TypeMask(-2));
    case WizardData::MsOffice:
        return static_cast<std::int32_t>(TypeMask(-3));
    case WizardData::OtherDocuments:
        return static_cast<std::int32_t>(TypeMask(-4));
    case WizardData::OpenOffice:
        return static_cast<std::int32_t>(TypeMask(-5));
    default:
        return static_cast<std::int32_t>(TypeMask(0));
    }
}

} // namespace

WizardChoices ChooseScanModes(const WizardAnswers& a) {
    // The mode that reads past a format: the same file system keeps its structures in
    // place (DeepScan); another or an unknown one needs RawScan.
    const bool formatted = a.reason == WizardReason::Formatted;
    // Formatted with Changed, Unknown or None gives kModeRaw; formatted with Same, or any other
    // reason, gives kModeDeep.
    const WizardScanMode cluster = formatted && a.format != WizardFormat::Same ? kModeRaw : kModeDeep;
    const bool structural = formatted || a.reason == WizardReason::Damaged;
    const bool speed = a.performance == WizardPerformance::Speed;

    // Pictures always put the smart scan first; structural loss makes the cluster mode the good
    // choice.
    if (a.data == WizardData::Pictures) {
        if (structural) return {kModeSmart, cluster};
        return {kModeSmart, kModeDefault};
    }
    if (IsDocuments(a.data)) {
        if (structural) return {kModeSmart, cluster};
        if (speed) return {kModeDefault, kModeSmart};
        return {kModeSmart, kModeDefault};
    }
    // All file types.
    if (structural) return {cluster, kModeSmart};
    // With all file types and speed wanted, only the default mode is offered.
    if (speed) return {kModeDefault, std::nullopt};
    return {kModeDeep, kModeDefault};
}

void ApplyScanMode(TProgramSettings& s, WizardScanMode mode, const WizardAnswers& a) {
    switch (mode) {
    case kModeDefault:
        s.keepFolderStructure = true;
        s.restoreTimestamps = true;
        s.fatOptimization = false;
        s.checkFileHeaders = false;
        s.deepScan = false;
        s.smartScan = false;
        s.rawScan = false;
        break;
    case kModeDeep:
    case kModeRaw:
        s.keepFolderStructure = true;
        s.restoreTimestamps = true;
        s.checkFileHeaders = a.data == WizardData::Pictures;
        s.deepScan = true;
        // Existing files are detected only when the loss was not a plain deletion.
        s.detectExistingFiles = a.reason != WizardReason::Deleted;
        // Quality gives tune 0; Speed, Balanced and None all give 3.
        s.deepScanTune = a.performance == WizardPerformance::Quality ? 0 : 3;
        s.rawScan = mode == kModeRaw;
        s.smartScan = false;
        break;
    // Smart mode leaves keepFolderStructure, restoreTimestamps and checkFileHeaders as they were
    // before the call.
    case kModeSmart:
        s.deepScan = false;
        s.detectExistingFiles = false;
        s.rawScan = false;
        s.smartScan = true;
        s.smartTypeMask = DataMask(a.data);
        break;
    }
}

WizardPage NextPage(WizardPage page, WizardReason reason) {
    switch (page) {
    case WizardPage::Welcome:
        return WizardPage::Reason;
    case WizardPage::Reason:
        return reason == WizardReason::Formatted ? WizardPage::Format : WizardPage::Data;
    case WizardPage::Format:
        return WizardPage::Data;
    case WizardPage::Data:
        return WizardPage::Performance;
    case WizardPage::Performance:
        return WizardPage::SelectDrives;
    case WizardPage::SelectDrives:
    case WizardPage::Finish:
        return WizardPage::Finish;
    }
    // Reached only for a value outside the listed enumerators.
    return WizardPage::Finish;
}

WizardPage PreviousPage(WizardPage page, WizardReason reason) {
    switch (page) {
    case WizardPage::Welcome:
    case WizardPage::Reason:
        return WizardPage::Welcome;
    case WizardPage::Format:
        return WizardPage::Reason;
    case WizardPage::Data:
        return reason == WizardReason::Formatted ? WizardPage::Format : WizardPage::Reason;
    case WizardPage::Performance:
        return WizardPage::Data;
    case WizardPage::SelectDrives:
        return WizardPage::Performance;
    case WizardPage::Finish:
        return WizardPage::SelectDrives;
    }
    return WizardPage::Welcome;
}

bool DriveHoldsQueuedFolder(char letter, const std::vector<std::string>& folders) {
    // '?' is never reported as held, even when a folder begins with '?'.
    if (letter == '?') return false;
    const int want = std::tolower(static_cast<unsigned char>(letter));
    // Only the first character is compared, so both "D:/x" and "data/x" select drive D.
    for (const std::string& f : folders)
        if (!f.empty() && std::tolower(static_cast<unsigned char>(f[0])) == want) return true;
    return false;
}

} // namespace dorvane
