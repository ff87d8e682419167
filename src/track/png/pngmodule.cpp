// The Qt painter behind renderPng (track/pngrender.h): a drawing's shapes painted on an image
// with antialiasing and saved as PNG. Loaded into the command-line companion on demand; it starts
// Qt on its offscreen platform, so no display is needed.
#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cstdio>
#include <memory>
#include <string>

#include "track/pngrender.h"

namespace {

using zentrav::CircleShape;
using zentrav::Colour;
using zentrav::PolylineShape;
using zentrav::RectShape;
using zentrav::TextAnchor;
using zentrav::TextShape;

QColor qcolour(const Colour& c) { return QColor(c.r, c.g, c.b, static_cast<int>(c.alpha * 255 + 0.5)); }

struct Painter {
    QPainter& p;
    void operator()(const RectShape& r) const { p.fillRect(QRectF(r.x, r.y, r.width, r.height), qcolour(r.fill)); }
    void operator()(const PolylineShape& l) const {
        QPolygonF points;
        for (const zentrav::PointPx& pt : l.points) points << QPointF(pt.x, pt.y);
        p.setPen(QPen(qcolour(l.stroke), l.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(points);
    }
    void operator()(const CircleShape& c) const {
        p.setPen(c.strokeWidth > 0 ? QPen(qcolour(c.stroke), c.strokeWidth) : QPen(Qt::NoPen));
        p.setBrush(qcolour(c.fill));
        p.drawEllipse(QPointF(c.centre.x, c.centre.y), c.radius, c.radius);
    }
    void operator()(const TextShape& t) const {
        QFont font(QString::fromLatin1(zentrav::kDrawingFontFamily));
        font.setPixelSize(static_cast<int>(t.size + 0.5));
        font.setBold(t.bold);
        const QString text = QString::fromStdString(t.text);
        double x = t.at.x;
        const double width = QFontMetricsF(font).horizontalAdvance(text);
        if (t.anchor == TextAnchor::Middle) x -= width / 2;
        else if (t.anchor == TextAnchor::End) x -= width;
        QPainterPath path;
        path.addText(QPointF(x, t.at.y), font, text);
        if (t.haloWidth > 0)
            p.strokePath(path, QPen(qcolour(t.halo), t.haloWidth * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.fillPath(path, qcolour(t.fill));
    }
};

// Qt's own notes go to standard error as usual, except the one about a missing run-time folder,
// which means nothing to a painter on an image.
void messages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg && !text.startsWith(QLatin1String("QStandardPaths:")))
        std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, text).toLocal8Bit().constData());
}

}  // namespace

extern "C" __attribute__((visibility("default"))) bool zentravRenderPng(const zentrav::Drawing* drawing,
                                                                           std::string* png, std::string* error) {
    // Qt's fonts need an application object; a program that has one already keeps it.
    std::unique_ptr<QGuiApplication> app;
    if (!QCoreApplication::instance()) {
        static int argc = 3;
        static char arg0[] = "zentrav-cli", arg1[] = "-platform", arg2[] = "offscreen";
        static char* argv[] = {arg0, arg1, arg2, nullptr};
        qInstallMessageHandler(messages);
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    QImage image(drawing->width, drawing->height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        *error = "no image of " + std::to_string(drawing->width) + " x " + std::to_string(drawing->height) + " pixels";
        return false;
    }
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        for (const zentrav::Shape& s : drawing->shapes) std::visit(Painter{painter}, s);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        *error = "the PNG writer failed";
        return false;
    }
    png->assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}
