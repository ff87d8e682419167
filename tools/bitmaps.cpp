// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the program's bitmaps, made for Zentrav, at the sizes the screens place them:
//   LOGO   101 x 49   the menu's logo: a globe with a great-circle arc and the name
//   VELTA  223 x 108  the About box's banner (the box shows its top-left 210 x 51 pixels)
//   FIN    16 x 16    red square with a white power symbol (exit)
//   AYUDA  16 x 16    blue disc with a white question mark (About)
//   PWR    16 x 16    yellow warning triangle with a black exclamation mark (power status)
//   EXIT   16 x 16    an open door with an arrow (leave a screen)
//   ICON   48 x 48    the program's icon on the desktop: the logo's globe and course
//
//   zentrav-bitmaps DIR
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

QImage canvas(int w, int h, QColor background) {
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(background);
    return image;
}

// Twenty-four-bit colour bitmaps on the dialog face colour.
const QColor kFace(240, 240, 240);
const QColor kNavy(0, 0, 128);

void globe(QPainter& p, QRectF r) {
    p.setPen(QPen(kNavy, 1.2));
    p.setBrush(QColor(170, 205, 240));
    p.drawEllipse(r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(60, 90, 160), 0.8));
    const QPointF c = r.center();
    for (double f : {0.35, 0.7}) p.drawEllipse(QRectF(c.x() - r.width() * f / 2, r.top(), r.width() * f, r.height()));
    p.drawLine(QPointF(r.left(), c.y()), QPointF(r.right(), c.y()));
    for (double f : {0.25, 0.75}) {
        const double y = r.top() + r.height() * f;
        const double half = r.width() / 2 * std::sqrt(1 - std::pow(2 * f - 1, 2));
        p.drawLine(QPointF(c.x() - half, y), QPointF(c.x() + half, y));
    }
    // A great-circle course between two stations.
    QPainterPath arc;
    arc.moveTo(r.left() + r.width() * 0.22, r.top() + r.height() * 0.68);
    arc.quadTo(c.x(), r.top() + r.height() * 0.05, r.left() + r.width() * 0.8, r.top() + r.height() * 0.38);
    p.setPen(QPen(QColor(200, 30, 30), 1.6));
    p.drawPath(arc);
    p.setBrush(QColor(200, 30, 30));
    p.setPen(Qt::NoPen);
    p.drawEllipse(arc.pointAtPercent(0), 2, 2);
    p.drawEllipse(arc.pointAtPercent(1), 2, 2);
}

QImage logo() {
    QImage image = canvas(101, 49, kFace);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    globe(p, QRectF(3, 4, 40, 40));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kNavy);
    p.drawText(QRectF(45, 6, 56, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Zen"));
    p.drawText(QRectF(45, 23, 56, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("trav"));
    return image;
}

QImage velta() {
    QImage image = canvas(223, 108, kFace);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 223, 0);
    sky.setColorAt(0, kNavy);
    sky.setColorAt(1, QColor(60, 120, 200));
    p.fillRect(QRectF(0, 0, 210, 51), sky);
    globe(p, QRectF(6, 5, 41, 41));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(54, 2, 150, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Zentrav"));
    f.setPixelSize(10);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRectF(55, 30, 150, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Lat,Lon - Rumbo - GPS"));
    // Below the part the About box shows: a compass rose, for larger views.
    p.setPen(QPen(kNavy, 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(111, 80), 22, 22);
    QPolygonF needle;
    needle << QPointF(111, 58) << QPointF(116, 80) << QPointF(111, 102) << QPointF(106, 80);
    p.setBrush(QColor(200, 30, 30));
    p.drawPolygon(needle);
    return image;
}

QImage icon(const std::function<void(QPainter&)>& draw) {
    QImage image = canvas(16, 16, kFace);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return image;
}

QImage fin() {
    return icon([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 20, 20));
        p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 2, 2);
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(3.5, 4, 9, 9), 120 * 16, 300 * 16);
        p.drawLine(QPointF(8, 2.5), QPointF(8, 8));
    });
}

QImage ayuda() {
    return icon([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 80, 200));
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(13);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("?"));
    });
}

QImage pwr() {
    return icon([](QPainter& p) {
        QPolygonF triangle;
        triangle << QPointF(8, 0.5) << QPointF(15.5, 15) << QPointF(0.5, 15);
        p.setPen(QPen(QColor(90, 70, 0), 0.8));
        p.setBrush(QColor(250, 210, 0));
        p.drawPolygon(triangle);
        p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 5), QPointF(8, 10));
        p.drawPoint(QPointF(8, 13));
    });
}

QImage exitIcon() {
    return icon([](QPainter& p) {
        p.setPen(QPen(QColor(90, 60, 30), 1));
        p.setBrush(QColor(170, 120, 60));
        p.drawRect(QRectF(1.5, 1.5, 8, 13));
        p.setPen(QPen(QColor(0, 128, 0), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(7, 8), QPointF(14, 8));
        p.drawLine(QPointF(11, 5), QPointF(14, 8));
        p.drawLine(QPointF(11, 11), QPointF(14, 8));
    });
}

QImage desktopIcon() {
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    globe(p, QRectF(2, 2, 44, 44));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: zentrav-bitmaps DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const struct {
        const char* name;
        QImage image;
    } bitmaps[] = {{"LOGO", logo()}, {"VELTA", velta()}, {"FIN", fin()},
                   {"AYUDA", ayuda()}, {"PWR", pwr()}, {"EXIT", exitIcon()},
                   {"ICON", desktopIcon()}};
    for (const auto& b : bitmaps) {
        const QString path = dir + QLatin1Char('/') + QLatin1String(b.name) + QStringLiteral(".png");
        if (!b.image.save(path)) {
            std::fprintf(stderr, "%s: not written\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
