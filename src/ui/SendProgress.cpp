/*
 * Shows a small tool window that stays on top, with an endless progress bar and a status label
 * under it, fixed at 320 by 80 and centred on the screen. SetStatus and Status only write and read
 * that label.
 */
#include "ui/SendProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "base/MessageIds.h"
#include "base/Texts.h"
#include "ui/DialogPlacement.h"
#include "ui/FixedWindow.h"

namespace dorvane::ui {

TfmSendProgress::TfmSendProgress(const Texts& texts, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("TfmSendProgress"));
    setWindowTitle(QString::fromStdString(texts.Msg(msg::PleaseWaitCaption)));
    auto* col = new QVBoxLayout(this);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0); // endless
    bar->setTextVisible(false);
    status_ = new QLabel(QString::fromStdString(texts.Msg(msg::SendingBugReport)), this);
    col->addWidget(bar);
    col->addWidget(status_);
    FixWindowSize(*this, QSize(320, 80));
    CentreOnScreen(*this);
}

void TfmSendProgress::SetStatus(const QString& text) {
    status_->setText(text);
}

QString TfmSendProgress::Status() const {
    return status_->text();
}

} // namespace dorvane::ui
