#include "ui/PreviewPane.h"

#include <QLabel>
#include <QPixmap>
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
    picture_->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}

QString PreviewPane::Message() const {
    return message_->isHidden() ? QString() : message_->text();
}

QSize PreviewPane::PictureSize() const {
    return image_.size();
}

int PreviewPane::AvailableWidth() const {
    return std::max(viewport()->width() - kPaneMargin, 1);
}

void PreviewPane::resizeEvent(QResizeEvent* event) {
    const int before = viewport()->width();
    QScrollArea::resizeEvent(event);
    if (viewport()->width() != before) emit Resized();
}

} // namespace dorvane::ui
