// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt painter behind renderPng (track/pngrender.h): a drawing's shapes painted on an image
// with antialiasing and saved as PNG. Loaded into the command-line companion on demand; it starts
// Qt on its offscreen platform, so no display is needed.
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <memory>
#include <string>

#include "track/png/drawingpainter.h"
#include "track/pngrender.h"

namespace {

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
        zentrav::paintDrawing(painter, *drawing);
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
