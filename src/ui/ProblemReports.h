#pragma once
// Problem reports in the desktop program: the report a crash left is shown at the next
// start, an exception caught at the event loop is reported and shown at once, and either
// is sent to the report address only when the user lets it (the "Send bug reports"
// setting presets the choice in the dialog).

#include <QDialog>
#include <QObject>
#include <filesystem>
#include <functional>
#include <string>

#include "net/ReportUpload.h"

class QCheckBox;
class QPlainTextEdit;

namespace dorvane {
class Session;
}

namespace dorvane::ui {

class TfmProblemReport final : public QDialog {
    Q_OBJECT
  public:
    TfmProblemReport(QWidget* parent, const QString& caption, const QString& message, const QString& report,
                     const QString& sendText, bool send, bool canSend);
    bool SendChecked() const;

  private:
    QCheckBox* send_ = nullptr;
};

class ProblemReports final : public QObject {
    Q_OBJECT
  public:
    ProblemReports(Session& session, QWidget* window, std::string reportAddress);

    // Shows the newest report left by a crash and marks every waiting one as shown.
    void ShowUnseen(const std::filesystem::path& folder);
    // An exception reached the event loop: report it and show the report.
    void Caught(const std::string& what);

    // Shows the dialog; returns whether the user lets the report go. Tests answer here.
    std::function<bool(const QString& message, const QString& report, bool sendPreset, bool canSend)> ask;
    net::ReportUpload& Upload() { return upload_; }

  private:
    void Offer(int message, const std::filesystem::path& report);

    Session& session_;
    QWidget* window_;
    std::string address_;
    net::ReportUpload upload_;
};

} // namespace dorvane::ui
