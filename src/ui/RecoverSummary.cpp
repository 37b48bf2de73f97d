/*
 * Builds the after-recovery summary on top of SummaryWindow: a heading, the written count in large
 * type, the word for files, an optional line for encrypted files saved as raw streams, the
 * rich-text summary and a centred button. The button passes the folder to the caller's openFolder
 * callback and then closes the window.
 */
#include "ui/RecoverSummary.h"

#include <QLabel>
#include <QVBoxLayout>
#include <string>

#include "app/SummaryTexts.h"
#include "base/MessageIds.h"
#include "base/Texts.h"
#include "ui/PictureButton.h"
#include "ui/RawPicture.h"
#include "ui/Ttool.h"

namespace dorvane::ui {

TfmRecoverSummary::TfmRecoverSummary(Ttool& window, const Texts& texts, qlonglong written,
                                     qlonglong rawStreams, QString folder,
                                     std::function<void(const QString&)> openFolder)
    : SummaryWindow(window, texts, kPicRecoverySummary, kCodeRecoverySummaryShowing) {
    setObjectName(QStringLiteral("TfmRecoverSummary"));
    AddLine(QString::fromStdString(texts.Msg(msg::WeHaveRecovered)), 18, true);
    AddLine(QString::number(written), 44, true)->setObjectName(QStringLiteral("lCount"));
    AddLine(QString::fromStdString(SelectedFilesWord(texts, written)), 18, true)
        ->setObjectName(QStringLiteral("lFiles"));
    // The raw-stream line appears only when at least one stream was saved; a count of zero or less
    // leaves it out.
    if (rawStreams > 0)
        AddLine(QString::fromStdString(texts.Msg(msg::EfsRawSavedCount, std::to_string(rawStreams))), 13,
                true)
            ->setObjectName(QStringLiteral("lRawStreams"));
    QLabel* info = AddLine(QString::fromStdString(RecoverySummaryText(texts)), 13);
    info->setTextFormat(Qt::RichText);
    Column()->addStretch(1);
    auto* view = new PictureButton(RawPicture(texts, kPicSummaryButton, QSize(200, 40)),
                                   QString::fromStdString(texts.Msg(msg::ViewYourFilesNow)), this);
    view->setObjectName(QStringLiteral("tbView"));
    Column()->addWidget(view, 0, Qt::AlignHCenter);
    // The button halfway down the space the text leaves, not against the bottom edge.
    Column()->addStretch(1);
    // The callback is moved into the lambda and checked before the call, so an empty std::function
    // still lets the button close the window.
    connect(view, &QAbstractButton::clicked, this, [this, folder, open = std::move(openFolder)] {
        if (open) open(folder);
        close();
    });
}

} // namespace dorvane::ui
