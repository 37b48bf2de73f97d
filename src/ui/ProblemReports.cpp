/*
 * Shows problem reports in a read-only dialog and can upload them. ShowUnseen and Caught both end
 * in Offer. Offer reads the report, marks it seen and asks through the replaceable ask callback.
 * When the user agrees and sending is possible, it starts an upload whose outcome goes to the
 * session log.
 */
#include "ui/ProblemReports.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <fstream>

#include "app/Session.h"
#include "base/CrashHandler.h"
#include "base/MessageIds.h"

namespace dorvane::ui {

namespace {

// At most 64 KiB of a report is read; anything beyond that is left out of both the text shown and
// the text sent.
constexpr std::streamsize kMaxReport = 64 * 1024;

std::string ReadReport(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(kMaxReport), '\0');
    in.read(text.data(), kMaxReport);
    // The string shrinks to the bytes actually read, so a missing or unreadable file gives an
    // empty string.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

} // namespace

TfmProblemReport::TfmProblemReport(QWidget* parent, const QString& caption, const QString& message,
                                   const QString& report, const QString& sendText, bool send, bool canSend)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TfmProblemReport"));
    setWindowTitle(caption);
    auto* col = new QVBoxLayout(this);
    auto* label = new QLabel(message, this);
    label->setWordWrap(true);
    auto* text = new QPlainTextEdit(report, this);
    text->setReadOnly(true);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    send_ = new QCheckBox(sendText, this);
    send_->setObjectName(QStringLiteral("chkSend"));
    // The check box starts ticked only when sending is possible, and it is hidden otherwise.
    send_->setChecked(send && canSend);
    send_->setVisible(canSend);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    col->addWidget(label);
    col->addWidget(text, 1);
    col->addWidget(send_);
    col->addWidget(buttons);
    resize(620, 420);
}

bool TfmProblemReport::SendChecked() const {
    return send_->isChecked();
}

ProblemReports::ProblemReports(Session& session, QWidget* window, std::string reportAddress)
    : session_(session), window_(window), address_(std::move(reportAddress)) {
    ask = [this](const QString& message, const QString& report, bool sendPreset, bool canSend) {
        TfmProblemReport dialog(window_, QString::fromStdString(session_.Msg(msg::CrashCaption)), message,
                                report, QString::fromStdString(session_.Msg(msg::CrashSendBox)), sendPreset,
                                canSend);
        dialog.exec();
        // Even a ticked box counts only when sending was offered.
        return canSend && dialog.SendChecked();
    };
}

void ProblemReports::ShowUnseen(const std::filesystem::path& folder) {
    const auto reports = crash::UnseenReports(folder);
    if (reports.empty()) return;
    // Every report but the newest is marked seen without being shown; the newest is marked seen in
    // Offer.
    for (std::size_t i = 0; i + 1 < reports.size(); ++i)
        crash::MarkSeen(reports[i]);
    Offer(msg::CrashLastRun, reports.back());
}

void ProblemReports::Caught(const std::string& what) {
    const std::filesystem::path report = crash::WriteExceptionReport(what);
    // An empty path means no report file was written, so the exception text goes to the log as an
    // error instead.
    if (report.empty()) {
        session_.Log(what, LogKind::Error);
        return;
    }
    Offer(msg::CrashCaught, report);
}

void ProblemReports::Offer(int message, const std::filesystem::path& report) {
    const std::string text = ReadReport(report);
    crash::MarkSeen(report);
    // Sending needs a non-empty address and no upload already in progress.
    const bool canSend = !address_.empty() && !upload_.Busy();
    const bool send = ask(QString::fromStdString(session_.Msg(message)), QString::fromStdString(text),
                          session_.settings.sendBugReports, canSend);
    if (!send || !canSend) return;
    const bool started = upload_.Send(address_, text, [this](int code, int status) {
        if (net::UploadAccepted(code, status))
            session_.Log(session_.Msg(msg::CrashReportSent));
        else
            session_.Log(session_.Msg(msg::CrashReportNotSent, std::to_string(status != 0 ? status : code)),
                         LogKind::Warning);
    });
    // An upload that could not start is logged with the address in place of a status.
    if (!started) session_.Log(session_.Msg(msg::CrashReportNotSent, address_), LogKind::Warning);
}

} // namespace dorvane::ui
