/*
 * Draws the program's images with QPainter into transparent ARGB images. all() pairs each file
 * name with its image. The app icon and the banner share drawWren, a wren drawn in a 100 x 100 box
 * and scaled into place. The round status icons share drawBadge for their shaded disc. Small icons
 * are drawn in pixel units, with half-pixel coordinates where 1-pixel lines must stay sharp.
 */
#include "Pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

const QColor ink(0x1d, 0x4e, 0x6b);
const QColor teal(0x2f, 0x84, 0xa3);
const QColor wrenBody(0xf2, 0xa6, 0x5a);
const QColor wrenWing(0xc4, 0x74, 0x2f);
const QColor wrenDark(0x3b, 0x2a, 0x1a);

// The fill is needed because a new QImage's pixels are left uninitialized.
QImage canvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void smooth(QPainter &p) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
}

// Round caps and joins soften the ends and corners of thick strokes such as legs, crosses and
// ticks.
QPen roundPen(const QColor &color, qreal width) {
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The wren of the program's icon, drawn in a 100 x 100 box.
void drawWren(QPainter &p) {
    // Shapes are painted in order: tail, body, head, then wing, beak and eye over them, then the
    // legs with a pen. Each later shape covers the earlier ones.
    p.setPen(Qt::NoPen);
    p.setBrush(wrenBody);
    QPainterPath tail;
    tail.moveTo(36, 50);
    tail.lineTo(14, 20);
    tail.quadTo(20, 14, 27, 18);
    tail.lineTo(46, 46);
    tail.closeSubpath();
    p.drawPath(tail);
    p.drawEllipse(QPointF(49, 58), 25, 20);
    p.drawEllipse(QPointF(68, 42), 14, 14);

    p.setBrush(wrenWing);
    p.save();
    // Translating first makes the rotation turn the wing about its own centre at (45, 56).
    // save/restore keeps the later shapes unrotated.
    p.translate(45, 56);
    p.rotate(-18);
    p.drawEllipse(QPointF(0, 0), 15, 9);
    p.restore();

    p.setBrush(wrenDark);
    p.drawPolygon(QPolygonF({QPointF(79, 38), QPointF(94, 43), QPointF(79, 47)}));
    p.drawEllipse(QPointF(71, 39), 3, 3);

    p.setPen(roundPen(wrenDark, 3.5));
    p.drawLine(QPointF(45, 76), QPointF(43, 87));
    p.drawLine(QPointF(56, 76), QPointF(57, 87));
}

void drawBadge(QPainter &p, int size, const QColor &color) {
    // The highlight sits up and left of the centre. For size 25 the focus is at (8.75, 7.5) with
    // radius 17.5.
    QRadialGradient shade(size * 0.35, size * 0.3, size * 0.7);
    shade.setColorAt(0, color.lighter(125));
    shade.setColorAt(1, color);
    p.setPen(QPen(color.darker(130), 1));
    p.setBrush(shade);
    // The half-pixel inset puts the 1-pixel border on pixel centres: for size 25 it runs from 0.5
    // to 24.5.
    p.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
}

} // namespace

QList<Pictures::Picture> Pictures::all() {
    return {
        {QStringLiteral("clipwren.png"), appIcon(64)},
        {QStringLiteral("clipwren_info.png"), banner()},
        {QStringLiteral("folder.png"), folder()},
        {QStringLiteral("music.png"), music()},
        {QStringLiteral("video.png"), video()},
        {QStringLiteral("internet.png"), internet()},
        {QStringLiteral("delete.png"), clearText()},
        {QStringLiteral("download.png"), download()},
        {QStringLiteral("ok.png"), ok()},
        {QStringLiteral("failed.png"), failed()},
    };
}

QImage Pictures::appIcon(int size) {
    QImage image = canvas(size, size);
    QPainter p(&image);
    smooth(p);
    // The scale maps the 100-unit box onto the image: size 64 scales by 0.64.
    p.scale(size / 100.0, size / 100.0);
    QLinearGradient sky(0, 0, 0, 100);
    sky.setColorAt(0, teal.lighter(115));
    sky.setColorAt(1, ink);
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    // The rounded square is inset by 2 units on each side of the 100-unit box.
    p.drawRoundedRect(QRectF(2, 2, 96, 96), 20, 20);
    drawWren(p);
    return image;
}

// Shown scaled into a 491 x 101 label, so it is drawn at exactly that size.
QImage Pictures::banner() {
    const int width = 491;
    const int height = 101;
    QImage image = canvas(width, height);
    QPainter p(&image);
    smooth(p);
    QLinearGradient sky(0, 0, width, 0);
    sky.setColorAt(0, ink);
    sky.setColorAt(1, teal.lighter(120));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(0, 0, width, height), 14, 14);

    p.save();
    // At 0.85, the wren's box covers 85 pixels from (12, 8). It ends at x 97, before the text at
    // 112, and at y 93, inside the height of 101.
    p.translate(12, 8);
    p.scale(0.85, 0.85);
    drawWren(p);
    p.restore();

    // The font is asked for by family name; Qt substitutes another font when this one is not
    // installed.
    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(40);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(112, 12, 370, 50), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Clipwren"));

    QFont subtitle(QStringLiteral("DejaVu Sans"));
    subtitle.setPixelSize(16);
    p.setFont(subtitle);
    p.setPen(QColor(0xe4, 0xf1, 0xf6));
    p.drawText(QRectF(114, 60, 370, 28), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Online videos and local files to music"));
    return image;
}

QImage Pictures::folder() {
    QImage image = canvas(20, 20);
    QPainter p(&image);
    smooth(p);
    const QColor edge(0xb0, 0x7a, 0x10);
    p.setPen(QPen(edge, 1));
    p.setBrush(QColor(0xe8, 0xb0, 0x30));
    QPainterPath back;
    // The outline follows half-pixel lines so that its 1-pixel pen lands on whole pixels.
    back.moveTo(1.5, 4.5);
    back.lineTo(7.5, 4.5);
    back.lineTo(9.5, 6.5);
    back.lineTo(18.5, 6.5);
    back.lineTo(18.5, 16.5);
    back.lineTo(1.5, 16.5);
    back.closeSubpath();
    p.drawPath(back);
    QLinearGradient front(0, 8, 0, 17);
    front.setColorAt(0, QColor(0xff, 0xd8, 0x6a));
    front.setColorAt(1, QColor(0xf2, 0xbb, 0x3a));
    p.setBrush(front);
    // The front panel starts at 8.5 and covers the back from there down, so only the back's tab
    // shows above it.
    p.drawRect(QRectF(1.5, 8.5, 17, 8));
    return image;
}

// Two beamed eighth notes; shown in a 41 x 31 label whose lower edge meets the
// folder field, so the heads stay clear of the bottom.
QImage Pictures::music() {
    QImage image = canvas(41, 31);
    QPainter p(&image);
    smooth(p);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // The beam slants from x 14 to x 33. The right stem, 2.2 wide starting at 30.8, ends exactly
    // at 33, flush with it.
    p.drawPolygon(QPolygonF({QPointF(14, 4), QPointF(33, 1), QPointF(33, 6), QPointF(14, 9)}));
    p.drawRect(QRectF(14, 6, 2.2, 15));
    p.drawRect(QRectF(30.8, 3, 2.2, 15));
    // Each head is rotated -22 degrees about its own centre, as with the wren's wing.
    for (const QPointF &head : {QPointF(11, 21), QPointF(28, 18)}) {
        p.save();
        p.translate(head);
        p.rotate(-22);
        p.drawEllipse(QPointF(0, 0), 5.6, 4);
        p.restore();
    }
    return image;
}

// A strip of film with a play mark; shown in a 31 x 31 label. The left margin
// keeps it clear of the "Video" caption that runs up to the label.
QImage Pictures::video() {
    QImage image = canvas(31, 31);
    QPainter p(&image);
    smooth(p);
    QLinearGradient film(0, 6, 0, 25);
    film.setColorAt(0, QColor(0x4a, 0x55, 0x60));
    film.setColorAt(1, QColor(0x2b, 0x33, 0x3b));
    p.setPen(Qt::NoPen);
    p.setBrush(film);
    p.drawRoundedRect(QRectF(6, 6, 24, 19), 3, 3);
    p.setBrush(QColor(0xf4, 0xf6, 0xf8));
    for (int i = 0; i < 4; ++i) {
        // Four holes per edge, stepping 5.5, start at x 8.5, 14, 19.5 and 25. The last ends at 28,
        // inside the strip that runs from 6 to 30.
        p.drawRoundedRect(QRectF(8.5 + i * 5.5, 7.5, 3, 2.5), 0.8, 0.8);
        p.drawRoundedRect(QRectF(8.5 + i * 5.5, 21, 3, 2.5), 0.8, 0.8);
    }
    p.setBrush(QColor(0xf2, 0xa6, 0x5a));
    p.drawPolygon(QPolygonF({QPointF(15, 11.5), QPointF(22.5, 15.5), QPointF(15, 19.5)}));
    return image;
}

// Shown unscaled in a 31 x 31 label; the globe leaves room on the right for the
// link label that starts at the label's right edge.
QImage Pictures::internet() {
    QImage image = canvas(31, 31);
    QPainter p(&image);
    smooth(p);
    // Centre 13.5 with radius 11.5 spans x 2 to 25, leaving 6 pixels free on the right.
    const QPointF centre(13.5, 15.5);
    const qreal r = 11.5;
    QRadialGradient sea(centre.x() - 4, centre.y() - 5, 16);
    sea.setColorAt(0, QColor(0x9f, 0xd4, 0xf0));
    sea.setColorAt(1, QColor(0x3b, 0x8f, 0xc9));
    p.setPen(Qt::NoPen);
    p.setBrush(sea);
    p.drawEllipse(centre, r, r);

    QPainterPath globe;
    globe.addEllipse(centre, r, r);
    // Clipping to the disc lets the meridian and latitude lines be drawn across the full image
    // without spilling past the globe.
    p.setClipPath(globe);
    p.setPen(QPen(ink, 1.1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 5, r);
    p.drawLine(QPointF(centre.x(), 0), QPointF(centre.x(), 31));
    for (qreal dy : {-6.0, 0.0, 6.0})
        p.drawLine(QPointF(0, centre.y() + dy), QPointF(31, centre.y() + dy));
    // The outline is drawn after clipping is turned off, so its whole stroke shows, including the
    // half outside the disc.
    p.setClipping(false);
    p.setPen(QPen(ink, 1.4));
    p.drawEllipse(centre, r, r);
    return image;
}

// Drawn at 48 x 48 and shown at a third of that inside the link field.
QImage Pictures::clearText() {
    QImage image = canvas(48, 48);
    QPainter p(&image);
    smooth(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8c, 0x92, 0x99));
    // A disc of radius 22 in the 48-pixel box, with a cross from 16 to 32 across its centre.
    p.drawEllipse(QPointF(24, 24), 22, 22);
    p.setPen(roundPen(Qt::white, 6));
    p.drawLine(QPointF(16, 16), QPointF(32, 32));
    p.drawLine(QPointF(32, 16), QPointF(16, 32));
    return image;
}

QImage Pictures::download() {
    QImage image = canvas(25, 25);
    QPainter p(&image);
    smooth(p);
    drawBadge(p, 25, QColor(0x2f, 0x7f, 0xbf));
    p.setPen(roundPen(Qt::white, 2.6));
    // The shaft ends at 15, below the triangle's top edge at 12.5, so the two overlap without a
    // gap.
    p.drawLine(QPointF(12.5, 5.5), QPointF(12.5, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(7, 12.5), QPointF(18, 12.5), QPointF(12.5, 19)}));
    return image;
}

QImage Pictures::ok() {
    QImage image = canvas(25, 25);
    QPainter p(&image);
    smooth(p);
    drawBadge(p, 25, QColor(0x3a, 0xa6, 0x55));
    p.setPen(roundPen(Qt::white, 3));
    // The tick is one polyline, so its bend gets the pen's round join.
    p.drawPolyline(QPolygonF({QPointF(7, 13), QPointF(11, 17), QPointF(18.5, 8.5)}));
    return image;
}

QImage Pictures::failed() {
    QImage image = canvas(25, 25);
    QPainter p(&image);
    smooth(p);
    drawBadge(p, 25, QColor(0xd6, 0x45, 0x41));
    p.setPen(roundPen(Qt::white, 3));
    p.drawLine(QPointF(8, 8), QPointF(17, 17));
    p.drawLine(QPointF(17, 8), QPointF(8, 17));
    return image;
}
