/*
 * Base of the summary dialogs: a frameless 560 by 300 child of the main window, application-modal,
 * shown with show() rather than a nested exec(), and deleted on close. Subclasses add centred
 * white wrapped lines to its column layout through AddLine. ShowOver posts this window's code with
 * 1 to the main window once the window is on screen. The finished signal posts the same code with
 * 0, so the main window can tell whether a summary is open.
 */
#include "ui/SummaryWindow.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/MessageIds.h"
#include "base/Texts.h"
#include "ui/DialogPlacement.h"
#include "ui/FixedWindow.h"
#include "ui/RawPicture.h"
#include "ui/TextLabel.h"
#include "ui/Ttool.h"

namespace dorvane::ui {

namespace {

constexpr int kWidth = 560;
constexpr int kHeight = 300;

} // namespace

SummaryWindow::SummaryWindow(Ttool& window, const Texts& texts, int background, int showingCode)
    : QDialog(&window, Qt::Dialog | Qt::FramelessWindowHint), texts_(texts), window_(window),
      showingCode_(showingCode) {
    // Deleted on close, so no caller may keep a pointer to the window after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    FixWindowSize(*this, QSize(kWidth, kHeight));
    background_ = RawPicture(texts, background, QSize(kWidth, kHeight));
    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("tbClose"));
    close->setAccessibleName(QString::fromStdString(texts.Msg(msg::ButtonClose)));
    close->setFlat(true);
    close->setIcon(QIcon(RawPicture(texts, kPicSummaryClose, QSize(20, 20))));
    close->setIconSize(QSize(20, 20));
    // Placed by absolute geometry 30 pixels from the right edge, outside the column layout.
    close->setGeometry(kWidth - 30, 8, 22, 22);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(30, 18, 30, 18);
    column_->setSpacing(4);
    close->raise();
    // finished is emitted however the dialog ends, including through the close picture, so the
    // main window always hears the 0.
    connect(this, &QDialog::finished, this, [this] { window_.PostCode(showingCode_, 0); });
}

void SummaryWindow::ShowOver() {
    CentreOver(*this, &window_);
    show();
    // Posted after show, once the window is actually up.
    window_.PostCode(showingCode_, 1);
}

QLabel* SummaryWindow::AddLine(const QString& text, int pixelSize, bool bold) {
    QLabel* l = TextLabel(this, text, pixelSize, bold, true);
    l->setAlignment(Qt::AlignCenter);
    column_->addWidget(l);
    return l;
}

void SummaryWindow::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.drawPixmap(rect(), background_);
    // No drop shadow: without a compositor an X server draws its translucency as a black
    // bar. A light edge keeps the borderless window apart from the one behind it.
    g.setPen(QColor(255, 255, 255, 70));
    g.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace dorvane::ui
