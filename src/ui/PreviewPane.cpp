/*
 * A scroll area whose white content column holds a word-wrapped message label above a picture
 * label. Clear empties both labels and the stored image, while ShowMessage and ShowImage set their
 * labels independently. Resized is emitted only when the width a preview may use changes, so a
 * listener can redraw at the new width.
 */
#include "ui/PreviewPane.h"

#include <QLabel>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace dorvane::ui {

namespace {
constexpr int kPaneMargin = 30;
}

PreviewPane::PreviewPane(QWidget* parent) : QScrollArea(parent) {
    auto* content = new QWidget(this);
    content->setAutoFillBackground(true);
    QPalette p = content->palette();
    p.setColor(QPalette::Window, Qt::white);
    content->setPalette(p);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(8, 8, 8, 8);
    message_ = new QLabel(content);
    message_->setWordWrap(true);
    picture_ = new QLabel(content);
    picture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    col->addWidget(message_);
    col->addWidget(picture_);
    col->addStretch(1);
    setWidget(content);
    setWidgetResizable(true);
}

void PreviewPane::Clear() {
    image_ = QImage();
    picture_->clear();
    message_->clear();
    message_->hide();
}

void PreviewPane::ShowMessage(const QString& text) {
    message_->setText(text);
    message_->setVisible(!text.isEmpty());
}

void PreviewPane::ShowImage(const QImage& image) {
    image_ = image;
    // A null image clears the label. image_ keeps the image so PictureSize reports the source size
    // rather than the label's size.
    picture_->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}

QString PreviewPane::Message() const {
    return message_->isHidden() ? QString() : message_->text();
}

QSize PreviewPane::PictureSize() const {
    return image_.size();
}

int PreviewPane::AvailableWidth() const {
    // As if the vertical scroll bar were there: a long text that brings it must not need
    // another preview at a narrower width.
    const QScrollBar* bar = verticalScrollBar();
    const int barWidth =
        bar->isVisible() ? 0 : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
    // The result is never below 1, so even a tiny pane still yields a positive width.
    return std::max(viewport()->width() - barWidth - kPaneMargin, 1);
}

void PreviewPane::resizeEvent(QResizeEvent* event) {
    const int before = AvailableWidth();
    QScrollArea::resizeEvent(event);
    if (AvailableWidth() != before) emit Resized();
}

} // namespace dorvane::ui
