/*
 * Builds the exit reminder dialog over a stretched background picture: a link to go on closing, a
 * headline, SmartScan and DeepScan offers side by side with a button each, and a row of file-type
 * badges. Each link or button ends exec with one of the Result codes, which Ask turns into an
 * ExitAnswer through AnswerOf. The window is fixed at kWidth wide and as tall as its layout needs
 * at that width.
 */
#include "ui/Reminder.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "base/MessageIds.h"
#include "base/Texts.h"
#include "ui/Artwork.h"
#include "ui/DialogPlacement.h"
#include "ui/FixedWindow.h"
#include "ui/PictureButton.h"
#include "ui/RawPicture.h"
#include "ui/TextLabel.h"

namespace dorvane::ui {

namespace {

constexpr int kWidth = 690;
// Size asked of RawPicture for the background; the dialog's real height comes from its layout, and
// paintEvent stretches the picture to fit.
constexpr int kStandInHeight = 560;

QLabel* Line(QWidget* parent, const QString& text, int pixelSize, bool bold = false) {
    QLabel* l = TextLabel(parent, text, pixelSize, bold, true);
    l->setTextFormat(Qt::RichText);
    return l;
}

} // namespace

TfmReminder::TfmReminder(QWidget* owner, const Texts& texts) : QDialog(owner), owner_(owner) {
    setObjectName(QStringLiteral("TfmReminder"));
    // Spaces are stripped only for the $PRODUCT substitution in messages; the window title keeps
    // the name as given.
    std::string product = texts.ProductName();
    std::erase(product, ' ');
    const auto t = [&](int m) {
        QString s = QString::fromStdString(texts.Msg(m));
        return s.replace(QStringLiteral("$PRODUCT"), QString::fromStdString(product));
    };
    setWindowTitle(QString::fromStdString(texts.ProductName()));
    background_ = RawPicture(texts, kPicReminderBackground, QSize(kWidth, kStandInHeight));
    const QPixmap button = RawPicture(texts, kPicReminderButton, QSize(200, 44));

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(28, 14, 28, 22);
    // The text is HTML-escaped before going into the anchor, so a < or & in a message shows as
    // written rather than breaking the link.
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
    col->addSpacing(16);

    auto* offers = new QGridLayout;
    offers->setHorizontalSpacing(24);
    // Per-offer message ids, the button's object name and the Result code that button ends the
    // dialog with.
    const struct {
        int question, tryIt, finds, start;
        const char* name;
        int result;
    } offer[] = {{msg::ReminderPhotosOrDocs, msg::ReminderTrySmartScan, msg::ReminderSmartScanFinds,
                  msg::ReminderStartSmartScan, "tbSmartScan", kSmartScan},
                 {msg::ReminderOtherFiles, msg::ReminderTryDeepScan, msg::ReminderDeepScanFinds,
                  msg::ReminderStartDeepScan, "tbDeepScan", kDeepScan}};
    for (int i = 0; i < 2; ++i) {
        // Both questions start on the same line, however many lines either takes.
        offers->addWidget(Line(this, t(offer[i].question), 16, true), 0, i, Qt::AlignTop);
        offers->addWidget(Line(this, t(offer[i].tryIt), 13), 1, i);
        offers->addWidget(Line(this, t(offer[i].finds), 13), 2, i);
        auto* b = new PictureButton(button, t(offer[i].start), this);
        b->setObjectName(QString::fromLatin1(offer[i].name));
        offers->addWidget(b, 3, i, Qt::AlignLeft);
        offers->setColumnStretch(i, 1);
        const int result = offer[i].result;
        connect(b, &QAbstractButton::clicked, this, [this, result] { done(result); });
    }
    col->addLayout(offers);
    col->addSpacing(20);
    col->addWidget(Line(this, t(msg::ReminderMoreThan), 15, true));
    QLabel* supports = Line(this, t(msg::ReminderSmartScanTypes), 13);
    col->addWidget(supports);
    col->addWidget(TypeIcons(t(msg::ReminderTypeList), supports->fontMetrics().height()));
    // As tall as its contents: no empty band under the icons.
    FixWindowSize(*this, QSize(kWidth, col->totalHeightForWidth(kWidth)));
}

QWidget* TfmReminder::TypeIcons(const QString& list, int lineHeight) {
    // One icon per type of the list, named on the icon; the row reads as the list itself.
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("lTypeIcons"));
    row->setAccessibleName(list);
    row->setToolTip(list);
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 4, 0, 0);
    grid->setSpacing(6);
    // Badges are two and a half text lines tall, so they scale with the label font.
    const int size = lineHeight * 5 / 2;
    const QStringList types = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // As many rows as the width needs, filled evenly.
    const int fit = std::max(1, (kWidth - 56) / (size + grid->spacing()));
    // Example: lineHeight 16 gives size 40 and fit = 634 / 46 = 13; 20 types need 2 rows, and
    // columns becomes 10, so the grid is two rows of ten instead of thirteen and seven.
    const int rows = std::max(1, static_cast<int>((types.size() + fit - 1) / fit));
    const int columns = std::max(1, static_cast<int>((types.size() + rows - 1) / rows));
    int n = 0;
    for (const QString& part : types) {
        const QString extension = part.trimmed();
        auto* icon = new QLabel(row);
        icon->setPixmap(art::TypeBadge(extension, size, devicePixelRatioF()));
        icon->setAccessibleName(extension);
        grid->addWidget(icon, n / columns, n % columns);
        ++n;
    }
    // The empty column after the last badge takes the spare width, which keeps the badges packed
    // to the left.
    grid->setColumnStretch(columns, 1);
    return row;
}

// Any other code, such as kStay or the 0 that exec returns when the dialog is closed by the title
// bar or Escape, keeps the program open.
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

// The background is stretched over the whole rect, since the height is set by the layout and not
// by the picture.
void TfmReminder::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.drawPixmap(rect(), background_);
}

} // namespace dorvane::ui
