/*
 * Builds the splash window from the splash picture, with the product name, slogan and version laid
 * over it, and keeps one object for two uses. At start-up, ShowAtStart shows it frameless and on
 * top. MainWindowExists then starts the timer, and the timer's handler stops itself and hides the
 * window. ShowAbout stops that timer, gives the window dialog flags, shows the Close button and
 * centres the window over the main window. Close, Esc and the timer all hide the window rather
 * than delete it, so it can be shown again.
 */
#include "ui/Splash.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include "base/MessageIds.h"
#include "base/Texts.h"
#include "ui/DialogPlacement.h"
#include "ui/FixedWindow.h"
#include "ui/PictureButton.h"
#include "ui/RawPicture.h"

namespace dorvane::ui {

namespace {

// Delay between MainWindowExists and the splash hiding itself.
constexpr int kShownMs = 2000;
constexpr QSize kStandIn{520, 300};

} // namespace

TfSplash::TfSplash(const Texts& texts, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("TfSplash"));
    background_ = RawPicture(texts, kPicSplash, kStandIn);
    // The window takes the size of whatever picture RawPicture returns, so the rect-wide draw in
    // paintEvent shows it unscaled.
    setFixedSize(background_.size());
    setWindowTitle(QString::fromStdString(texts.Msg(msg::AboutCaption)));

    auto* product = new QLabel(QString::fromStdString(texts.ProductName()), this);
    QFont big = product->font();
    big.setPixelSize(40);
    big.setBold(true);
    product->setFont(big);
    product->setStyleSheet(QStringLiteral("color: white;"));
    product->setAlignment(Qt::AlignCenter);
    // Labels are placed by hand against the picture's size. For a 300-high picture, the name's
    // 56-pixel band starts at 75 and the slogan sits 60 below that, at 135.
    product->setGeometry(0, height() / 4, width(), 56);

    auto* slogan = new QLabel(QString::fromStdString(texts.Msg(msg::Slogan)), this);
    slogan->setObjectName(QStringLiteral("lSlogan"));
    QFont bold = slogan->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    slogan->setFont(bold);
    slogan->setStyleSheet(QStringLiteral("color: white;"));
    slogan->setAlignment(Qt::AlignCenter);
    slogan->setGeometry(0, height() / 4 + 60, width(), 24);

    auto* version = new QLabel(QString::fromStdString(texts.Msg(msg::VersionText, DORVANE_VERSION)), this);
    version->setObjectName(QStringLiteral("lVersion"));
    version->setStyleSheet(QStringLiteral("color: white;"));
    version->adjustSize();
    // The left edge is 77.5% of the width, truncated: 403 for a 520-wide window.
    version->move(static_cast<int>(width() * 0.775), height() - 40);

    const QPixmap closePicture = RawPicture(texts, kPicSplashClose, QSize(90, 30));
    close_ = new PictureButton(closePicture, QString::fromStdString(texts.Msg(msg::ButtonClose)), this);
    close_->setObjectName(QStringLiteral("tbClose"));
    close_->resize(close_->sizeHint());
    close_->move(16, height() - close_->height() - 12);
    // Hidden at start-up and shown only by ShowAbout; keyPressEvent uses its visibility to tell
    // the About use from the splash use.
    close_->hide();
    connect(close_, &QAbstractButton::clicked, this, &QWidget::hide);

    timer_.setInterval(kShownMs);
    // Stopping inside the handler makes each MainWindowExists call hide the splash once, not every
    // two seconds.
    connect(&timer_, &QTimer::timeout, this, [this] {
        timer_.stop();
        hide();
    });
}

void TfSplash::ShowAtStart() {
    CentreOnScreen(*this);
    show();
    raise();
}

void TfSplash::MainWindowExists() {
    timer_.start();
}

void TfSplash::ShowAbout(QWidget* mainWindow) {
    // Drops a pending start-up hide, so the About window does not vanish two seconds later.
    timer_.stop();
    // A border now; the window stays without a parent, so its owner alone deletes it.
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
    // setWindowFlags hides the widget, so the size is fixed again and the show below is needed to
    // bring it back.
    FixWindowSize(*this, background_.size());
    close_->show();
    CentreOver(*this, mainWindow);
    show();
    raise();
    activateWindow();
}

void TfSplash::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && close_->isVisible()) {
        hide();
        event->accept();
        return;
    }
    // Any other key, or Esc during the start-up use, goes to the base class.
    QWidget::keyPressEvent(event);
}

void TfSplash::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.drawPixmap(rect(), background_);
}

} // namespace dorvane::ui
