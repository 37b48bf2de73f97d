#pragma once
// After a recovery that wrote files: how many, how many encrypted ones went as their raw
// stream, and a button that opens the folder they went to.

#include <functional>

#include "ui/SummaryWindow.h"

namespace dorvane::ui {

class TfmRecoverSummary final : public SummaryWindow {
    Q_OBJECT
  public:
    // openFolder opens the recovery folder in the file browser.
    TfmRecoverSummary(Ttool& window, const Texts& texts, qlonglong written, qlonglong rawStreams,
                      QString folder, std::function<void(const QString&)> openFolder);
};

} // namespace dorvane::ui
