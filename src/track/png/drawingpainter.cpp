// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/png/drawingpainter.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace zentrav {

namespace {

QColor qcolour(const Colour& c) { return QColor(c.r, c.g, c.b, static_cast<int>(c.alpha * 255 + 0.5)); }

// Visitor with one overload per shape kind, chosen by std::visit; it shares one QPainter, so each
// overload sets the pen and brush it relies on rather than inheriting the previous shape's.
struct Painter {
    QPainter& p;
    void operator()(const RectShape& r) const { p.fillRect(QRectF(r.x, r.y, r.width, r.height), qcolour(r.fill)); }
    void operator()(const PolylineShape& l) const {
        QPolygonF points;
        points.reserve(static_cast<qsizetype>(l.points.size()));
        for (const PointPx& pt : l.points) points << QPointF(pt.x, pt.y);
        p.setPen(QPen(qcolour(l.stroke), l.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(points);
    }
    void operator()(const CircleShape& c) const {
        // A width of 0 or less gets no pen at all, since a QPen of width 0 would still draw a
        // one-pixel cosmetic outline.
        p.setPen(c.strokeWidth > 0 ? QPen(qcolour(c.stroke), c.strokeWidth) : QPen(Qt::NoPen));
        p.setBrush(qcolour(c.fill));
        p.drawEllipse(QPointF(c.centre.x, c.centre.y), c.radius, c.radius);
    }
    void operator()(const TextShape& t) const {
        QFont font(QString::fromLatin1(kDrawingFontFamily));
        // Pixel size rounded to nearest, e.g. 13.5 gives 14.
        font.setPixelSize(static_cast<int>(t.size + 0.5));
        font.setBold(t.bold);
        const QString text = QString::fromStdString(t.text);
        double x = t.at.x;
        const double width = QFontMetricsF(font).horizontalAdvance(text);
        // Shift by the measured advance: a 60 px wide text anchored Middle at x 100 starts at 70.
        if (t.anchor == TextAnchor::Middle) x -= width / 2;
        else if (t.anchor == TextAnchor::End) x -= width;
        QPainterPath path;
        path.addText(QPointF(x, t.at.y), font, text);
        // The halo is stroked first and at twice its width because the pen is centred on the
        // outline: the inner half is covered by the fill, leaving haloWidth outside the glyphs.
        if (t.haloWidth > 0)
            p.strokePath(path, QPen(qcolour(t.halo), t.haloWidth * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.fillPath(path, qcolour(t.fill));
    }
};

}  // namespace

void paintDrawing(QPainter& painter, const Drawing& drawing) {
    // Painted in list order, so later shapes cover earlier ones.
    for (const Shape& s : drawing.shapes) std::visit(Painter{painter}, s);
}

}  // namespace zentrav
