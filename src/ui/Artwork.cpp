/*
 * Draws the program's pictures with QPainter at run time: step button faces, condition and tree
 * icons, the program icon, file-type badges, step numbers and dialog pictures. The colour tables
 * and the font-fitting helper are private. Blank makes the transparent canvas most functions start
 * from, with a device-pixel-ratio form for those that take dpr. ConditionIcon draws its five icons
 * on its first call and keeps them; every other function draws anew on each call.
 */
#include "ui/Artwork.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>

namespace dorvane::ui::art {

namespace {

struct StepColours {
    QColor top, bottom;
};

StepColours StepColoursOf(int state) {
    static const std::array<StepColours, 4> base{{
        {{214, 64, 52}, {150, 28, 22}},  // stop
        {{54, 132, 222}, {22, 78, 160}}, // normal
        {{58, 178, 96}, {22, 120, 58}},  // results
        {{150, 156, 166}, {110, 116, 126}},
    }};
    // State pairs share a colour: state / 2 picks the row, clamped so any state past 7 gets the
    // last, grey row, and an odd state lightens both gradient stops; state 3, for example, gives
    // row 1, the blue one, lightened.
    StepColours c = base[static_cast<std::size_t>(std::clamp(state / 2, 0, 3))];
    if (state % 2 == 1) {
        c.top = c.top.lighter(118);
        c.bottom = c.bottom.lighter(125);
    }
    return c;
}

QPixmap Blank(int size) {
    QPixmap p(size, size);
    p.fill(Qt::transparent);
    return p;
}

QPixmap Blank(int size, qreal dpr) {
    // The canvas has size * dpr physical pixels but is painted in logical ones: size 32 at dpr 2
    // gives 64 by 64 pixels drawn with 32-pixel coordinates.
    QPixmap p(QSize(size, size) * dpr);
    p.setDevicePixelRatio(dpr);
    p.fill(Qt::transparent);
    return p;
}

QColor KindColour(const QString& extension) {
    static const struct {
        const char* extensions;
        QColor colour;
    } kinds[] = {
        {" BMP GIF JPEG JPG PNG TIF TIFF ", {142, 68, 173}},
        {" DOC DOCX ", {43, 87, 154}},
        {" XLS XLSX ", {33, 115, 70}},
        {" PPT PPTX ", {210, 71, 38}},
        {" PDF ", {196, 30, 30}},
        {" 7Z ARJ RAR ZIP ZIPX ", {176, 120, 16}},
    };
    // Padding with spaces makes only whole extensions match: "tif" becomes " TIF ", which is found
    // in the first list, while "PP" is not found inside " PPT ".
    const QString key = QLatin1Char(' ') + extension.toUpper() + QLatin1Char(' ');
    for (const auto& k : kinds)
        if (QLatin1String(k.extensions).contains(key)) return k.colour;
    // An extension found in no list gets the neutral grey.
    return {110, 116, 126};
}

// The largest bold font, from start pixels down, whose text fits width.
QFont FittedFont(const QString& text, int start, qreal width) {
    QFont f;
    f.setBold(true);
    // The smallest size tried is 5 pixels, and it is kept even if the text is still too wide; a
    // start of 4 or less leaves the font's default size.
    for (int px = start; px > 4; --px) {
        f.setPixelSize(px);
        if (QFontMetricsF(f).horizontalAdvance(text) <= width) break;
    }
    return f;
}

} // namespace

QPixmap StepPicture(int state, QSize size) {
    // No device pixel ratio is set, so size is in physical pixels.
    QPixmap p(size);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const StepColours c = StepColoursOf(state);
    QLinearGradient grad(0, 0, 0, size.height());
    grad.setColorAt(0, c.top);
    grad.setColorAt(1, c.bottom);
    // Inset by one pixel so the one-pixel outline is not clipped at the pixmap edge.
    const QRectF r = QRectF(p.rect()).adjusted(1, 1, -1, -1);
    g.setPen(QPen(c.bottom.darker(130), 1));
    g.setBrush(grad);
    g.drawRoundedRect(r, 8, 8);
    // A soft gloss on the upper half.
    QLinearGradient gloss(0, 0, 0, size.height() / 2.0);
    gloss.setColorAt(0, QColor(255, 255, 255, 90));
    gloss.setColorAt(1, QColor(255, 255, 255, 10));
    g.setPen(Qt::NoPen);
    g.setBrush(gloss);
    // The gloss starts 2 pixels inside the button and covers its upper half, with smaller corner
    // radii so it sits inside the outer curve.
    g.drawRoundedRect(QRectF(r.left() + 2, r.top() + 2, r.width() - 4, r.height() / 2 - 2), 6, 6);
    return p;
}

QIcon ConditionIcon(int icon) {
    // The list asks for one of these per visible row and repaint: draw them once.
    static const std::array<QIcon, 5> icons = [] {
        const std::array<QColor, 5> colours{QColor(38, 166, 74), QColor(140, 190, 40), QColor(232, 118, 30),
                                            QColor(236, 186, 30), QColor(204, 40, 40)};
        std::array<QIcon, 5> made;
        for (std::size_t i = 0; i < colours.size(); ++i) {
            QPixmap p = Blank(16);
            QPainter g(&p);
            g.setRenderHint(QPainter::Antialiasing);
            g.setPen(QPen(colours[i].darker(140), 1));
            g.setBrush(colours[i]);
            g.drawEllipse(QRectF(3, 3, 10, 10));
            // The painter is ended before the pixmap becomes an icon, so the icon takes the
            // finished drawing.
            g.end();
            made[i] = QIcon(p);
        }
        return made;
    }();
    // A number outside 0..4 shows the icon at the nearest end.
    return icons[static_cast<std::size_t>(std::clamp(icon, 0, 4))];
}

QIcon TreeIcon(int icon) {
    QPixmap p = Blank(16);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    switch (icon) {
    case 0: // computer
        g.setPen(QPen(QColor(40, 60, 90), 1));
        g.setBrush(QColor(120, 170, 230));
        g.drawRoundedRect(QRectF(1.5, 2.5, 13, 9), 1.5, 1.5);
        g.setBrush(QColor(40, 60, 90));
        g.drawRect(QRectF(5, 12, 6, 2));
        break;
    case 1: // drive
        g.setPen(QPen(QColor(70, 70, 80), 1));
        g.setBrush(QColor(196, 200, 210));
        g.drawRoundedRect(QRectF(1.5, 4.5, 13, 7), 1.5, 1.5);
        g.setBrush(QColor(60, 200, 90));
        g.drawEllipse(QRectF(11, 7, 2, 2));
        break;
    case 2:
    case 3: { // folder, deleted folder
        const QColor c = icon == 2 ? QColor(240, 196, 80) : QColor(200, 200, 200);
        g.setPen(QPen(c.darker(150), 1));
        g.setBrush(c);
        QPainterPath path;
        path.moveTo(1.5, 4.5);
        path.lineTo(6, 4.5);
        path.lineTo(7.5, 6);
        path.lineTo(14.5, 6);
        path.lineTo(14.5, 13.5);
        path.lineTo(1.5, 13.5);
        path.closeSubpath();
        g.drawPath(path);
        if (icon == 3) {
            g.setPen(QPen(QColor(204, 40, 40), 1.6));
            g.drawLine(QPointF(5, 8), QPointF(11, 12.5));
            g.drawLine(QPointF(11, 8), QPointF(5, 12.5));
        }
        break;
    }
    default: { // a type group: a page with a coloured band, hue by group picture
        // Each group number gets its own hue, 47 degrees apart round the colour wheel: icon 4 has
        // hue 188 and icon 5 hue 235.
        const QColor band = QColor::fromHsv((icon * 47) % 360, 150, 200);
        g.setPen(QPen(QColor(110, 110, 120), 1));
        g.setBrush(Qt::white);
        g.drawRect(QRectF(3.5, 1.5, 9, 13));
        g.setPen(Qt::NoPen);
        g.setBrush(band);
        g.drawRect(QRectF(4, 9, 8, 5));
        break;
    }
    }
    return QIcon(p);
}

QIcon ProgramIcon() {
    QIcon icon;
    // One pixmap is added per size, so Qt can pick the closest one wherever the icon is shown.
    for (int size : {16, 32, 64, 128}) {
        QPixmap p = Blank(size);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        const qreal s = size;
        QLinearGradient grad(0, 0, 0, s);
        grad.setColorAt(0, QColor(54, 132, 222));
        grad.setColorAt(1, QColor(22, 78, 160));
        g.setPen(Qt::NoPen);
        g.setBrush(grad);
        g.drawRoundedRect(QRectF(0, 0, s, s), s * 0.2, s * 0.2);
        // An arrow bringing a page back up.
        g.setBrush(Qt::white);
        g.drawRect(QRectF(s * 0.3, s * 0.18, s * 0.4, s * 0.5));
        g.setBrush(QColor(0, 255, 134));
        QPainterPath arrow;
        arrow.moveTo(s * 0.5, s * 0.52);
        arrow.lineTo(s * 0.78, s * 0.8);
        arrow.lineTo(s * 0.6, s * 0.8);
        arrow.lineTo(s * 0.6, s * 0.92);
        arrow.lineTo(s * 0.4, s * 0.92);
        arrow.lineTo(s * 0.4, s * 0.8);
        arrow.lineTo(s * 0.22, s * 0.8);
        arrow.closeSubpath();
        g.drawPath(arrow);
        icon.addPixmap(p);
    }
    return icon;
}

QPixmap TypeBadge(const QString& extension, int size, qreal dpr) {
    QPixmap p = Blank(size, dpr);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The folded corner takes 0.24 of the badge; the page outline cuts it diagonally, and the
    // corner triangle fills it in a darker grey.
    const qreal fold = s * 0.24;
    QPainterPath page;
    page.moveTo(s * 0.14, s * 0.04);
    page.lineTo(s * 0.86 - fold, s * 0.04);
    page.lineTo(s * 0.86, s * 0.04 + fold);
    page.lineTo(s * 0.86, s * 0.96);
    page.lineTo(s * 0.14, s * 0.96);
    page.closeSubpath();
    // The pen widens with the badge and never gets thinner than one pixel, which covers sizes up
    // to 40.
    g.setPen(QPen(QColor(150, 156, 166), std::max(1.0, s / 40)));
    g.setBrush(Qt::white);
    g.drawPath(page);
    g.setBrush(QColor(220, 224, 232));
    QPainterPath corner;
    corner.moveTo(s * 0.86 - fold, s * 0.04);
    corner.lineTo(s * 0.86 - fold, s * 0.04 + fold);
    corner.lineTo(s * 0.86, s * 0.04 + fold);
    corner.closeSubpath();
    g.drawPath(corner);
    const QColor colour = KindColour(extension);
    const QRectF band(s * 0.04, s * 0.5, s * 0.92, s * 0.32);
    g.setPen(Qt::NoPen);
    g.setBrush(colour);
    g.drawRoundedRect(band, s * 0.05, s * 0.05);
    // The label starts at about a quarter of the badge and shrinks to fit the band less a 4%
    // margin on each side: a 32-pixel badge starts at 8 pixels and must fit within 26.88.
    g.setFont(FittedFont(extension, static_cast<int>(s * 0.26), band.width() - s * 0.08));
    g.setPen(Qt::white);
    g.drawText(band, Qt::AlignCenter, extension);
    return p;
}

QPixmap StepNumber(int number, int size, qreal dpr) {
    QPixmap p = Blank(size, dpr);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so the antialiased circle edge stays inside the canvas.
    const QRectF r(1, 1, size - 2, size - 2);
    QLinearGradient grad(0, 0, 0, size);
    grad.setColorAt(0, QColor(54, 132, 222));
    grad.setColorAt(1, QColor(22, 78, 160));
    g.setPen(Qt::NoPen);
    g.setBrush(grad);
    g.drawEllipse(r);
    const QString text = QString::number(number);
    // Digits start at 55% of the size and must fit within 70% of it, so two-digit numbers shrink
    // further.
    g.setFont(FittedFont(text, static_cast<int>(size * 0.55), size * 0.7));
    g.setPen(Qt::white);
    g.drawText(r, Qt::AlignCenter, text);
    return p;
}

QPixmap DialogPicture(int number, QSize size) {
    QPixmap p(size);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QRectF r(p.rect());
    switch (number) {
    case 202: // reminder buttons
    case 234: // summary buttons
    case 250: // splash "Close"
        g.setPen(QPen(QColor(12, 100, 50), 1));
        g.setBrush(QColor(34, 168, 88));
        g.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        break;
    case 233: { // summary close cross
        g.setPen(QPen(Qt::white, 2));
        g.drawLine(r.topLeft() + QPointF(4, 4), r.bottomRight() - QPointF(4, 4));
        g.drawLine(r.topRight() + QPointF(-4, 4), r.bottomLeft() + QPointF(4, -4));
        break;
    }
    case 130: // filter background: light
        g.fillRect(r, QColor(240, 244, 250));
        break;
    default: { // backgrounds, banners and strips: the header's blue
        QLinearGradient grad(0, 0, 0, r.height());
        grad.setColorAt(0, kHeaderTop);
        grad.setColorAt(1, kHeaderBottom);
        g.fillRect(r, grad);
        break;
    }
    }
    return p;
}

} // namespace dorvane::ui::art
