#include "ui/Reminder.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "base/MessageIds.h"
#include "base/Texts.h"
#include "ui/Artwork.h"
#include "ui/DialogPlacement.h"
#include "ui/PictureButton.h"
#include "ui/RawPicture.h"
#include "ui/TextLabel.h"

namespace dorvane::ui {

namespace {

constexpr QSize kSize{690, 560};

QLabel* Line(QWidget* parent, const QString& text, int pixelSize, bool bold = false) {
    QLabel* l = TextLabel(parent, text, pixelSize, bold, true);
    l->setTextFormat(Qt::RichText);
    return l;
}

} // namespace

TfmReminder::TfmReminder(QWidget* owner, const Texts& texts)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), owner_(owner) {
    setObjectName(QStringLiteral("TfmReminder"));
    std::string product = texts.ProductName();
    std::erase(product, ' ');
    const auto t = [&](int m) {
        QString s = QString::fromStdString(texts.Msg(m));
        return s.replace(QStringLiteral("$PRODUCT"), QString::fromStdString(product));
    };
    setWindowTitle(QString::fromStdString(texts.ProductName()));
    setFixedSize(kSize);
    background_ = RawPicture(texts, kPicReminderBackground, kSize);
    const QPixmap button = RawPicture(texts, kPicReminderButton, QSize(200, 44));

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(28, 14, 28, 20);
    auto* closing = new QLabel(QStringLiteral("<a href=\"#\" style=\"color:#00ff86\">%1</a>")
                                   .arg(t(msg::ReminderContinueClosing).toHtmlEscaped()),
                               this);
    closing->setObjectName(QStringLiteral("lnContinueClosing"));
    closing->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    col->addWidget(closing, 0, Qt::AlignRight);
    connect(closing, &QLabel::linkActivated, this, [this] { done(kContinueClosing); });
    col->addWidget(Line(this, t(msg::ReminderUnableToFind), 28, true));
    col->addWidget(Line(this,
                        QStringLiteral("%1 <b>%2</b> %3")
                            .arg(t(msg::ReminderRunA), t(msg::ReminderDeeper), t(msg::ReminderScanLonger)),
                        15));
    col->addSpacing(10);

    auto* offers = new QGridLayout;
    const struct {
        int question, tryIt, finds, start;
        const char* name;
        int result;
    } offer[] = {{msg::ReminderPhotosOrDocs, msg::ReminderTrySmartScan, msg::ReminderSmartScanFinds,
                  msg::ReminderStartSmartScan, "tbSmartScan", kSmartScan},
                 {msg::ReminderOtherFiles, msg::ReminderTryDeepScan, msg::ReminderDeepScanFinds,
                  msg::ReminderStartDeepScan, "tbDeepScan", kDeepScan}};
    for (int i = 0; i < 2; ++i) {
        offers->addWidget(Line(this, t(offer[i].question), 16, true), 0, i);
        offers->addWidget(Line(this, t(offer[i].tryIt), 13), 1, i);
        offers->addWidget(Line(this, t(offer[i].finds), 13), 2, i);
        auto* b = new PictureButton(button, t(offer[i].start), this);
        b->setObjectName(QString::fromLatin1(offer[i].name));
        offers->addWidget(b, 3, i, Qt::AlignLeft);
        const int result = offer[i].result;
        connect(b, &QAbstractButton::clicked, this, [this, result] { done(result); });
    }
    col->addLayout(offers);
    col->addStretch(1);
    col->addWidget(Line(this, t(msg::ReminderMoreThan), 15, true));
    col->addWidget(Line(this, t(msg::ReminderSmartScanTypes), 13));
    auto* icons = new QHBoxLayout;
    for (int i = 0; i < 8; ++i) {
        auto* icon = new QLabel(this);
        icon->setPixmap(art::TreeIcon(4 + i).pixmap(24, 24));
        icons->addWidget(icon);
    }
    icons->addStretch(1);
    col->addLayout(icons);
    col->addWidget(Line(this, t(msg::ReminderTypeList), 12));
}

ExitAnswer TfmReminder::AnswerOf(int result) {
    switch (result) {
    case kContinueClosing:
        return ExitAnswer::Close;
    case kSmartScan:
        return ExitAnswer::SmartScan;
    case kDeepScan:
        return ExitAnswer::DeepScan;
    default:
        return ExitAnswer::KeepOpen;
    }
}

ExitAnswer TfmReminder::Ask() {
    CentreOver(*this, owner_);
    return AnswerOf(exec());
}

void TfmReminder::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.drawPixmap(rect(), background_);
}

} // namespace dorvane::ui
