#pragma once
// After a scan that found files: how many, how many are photos, documents and the rest,
// and the way on to choosing files.

#include "ui/SummaryWindow.h"

namespace dorvane {
struct ScanSummaryCounts;
}

namespace dorvane::ui {

class TfmScanSummary final : public SummaryWindow {
    Q_OBJECT
  public:
    TfmScanSummary(Ttool& window, const Texts& texts, const ScanSummaryCounts& counts);
};

} // namespace dorvane::ui
