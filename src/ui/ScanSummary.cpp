/*
 * Builds the after-scan summary on SummaryWindow: a heading, the total in large type, the
 * deleted-files word, the breakdown from ScanSummaryText, then a next-step line, a centred button
 * and a click hint. The button only closes the window; what happens next is left to the code that
 * showed it.
 */
#include "ui/ScanSummary.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/SummaryTexts.h"
#include "base/MessageIds.h"
#include "base/Texts.h"
#include "ui/PictureButton.h"
#include "ui/RawPicture.h"
#include "ui/Ttool.h"

namespace dorvane::ui {

TfmScanSummary::TfmScanSummary(Ttool& window, const Texts& texts, const ScanSummaryCounts& counts)
    : SummaryWindow(window, texts, kPicScanSummary, kCodeScanSummaryShowing) {
    setObjectName(QStringLiteral("TfmScanSummary"));
    const auto t = [&texts](int m) { return QString::fromStdString(texts.Msg(m)); };
    AddLine(t(msg::WeHaveFound), 18, true);
    AddLine(QString::number(counts.total), 44, true)->setObjectName(QStringLiteral("lCount"));
    AddLine(QString::fromStdString(DeletedFilesWord(texts, counts.total)), 18, true)
        ->setObjectName(QStringLiteral("lFiles"));
    QLabel* info = AddLine(QString::fromStdString(ScanSummaryText(texts, counts)), 13);
    info->setObjectName(QStringLiteral("lInfo"));
    // Rich text, so any markup in the breakdown is rendered instead of shown as tags.
    info->setTextFormat(Qt::RichText);
    Column()->addStretch(1);
    AddLine(t(msg::SummaryNext) + QLatin1Char(' ') + t(msg::SummarySelectFiles), 13, true);
    auto* go = new PictureButton(RawPicture(texts, kPicSummaryButton, QSize(200, 40)),
                                 t(msg::SelectYourFiles), this);
    go->setObjectName(QStringLiteral("tbSelect"));
    Column()->addWidget(go, 0, Qt::AlignHCenter);
    AddLine(t(msg::ClickToContinue), 11);
    connect(go, &QAbstractButton::clicked, this, &QDialog::close);
}

} // namespace dorvane::ui
