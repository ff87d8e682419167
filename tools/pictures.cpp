// Renders the program's dialogs offscreen to PNG files: each screen in its opening state and after
// typical input, drawn where the user sees it, over the 240 x 320 pocket screen.
//
//   zentrav-pictures DIR [ZOOM]   (tools/pictures DIR [ZOOM] builds and runs it)
//
// ZOOM (a whole number, default 1) enlarges every picture pixel by pixel, for close inspection.
//
// A new screen adds its pictures to the table in main().
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "app/globals.h"
#include "core/messages.h"
#include "kit/dialog.h"
#include "kit/maskededit.h"
#include "kit/settings.h"
#include "kit/units.h"
#include "screens/caldisrum.h"
#include "screens/convlatlon.h"

namespace zentrav {
namespace {

// Keys to whatever has the focus, with the event loop running in between ("\t" is Tab).
void type(const QString& keys) {
    for (const QChar ch : keys) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus) return;
        if (ch == QLatin1Char('\t'))
            QTest::keyClick(focus, Qt::Key_Tab);
        else
            QTest::keyClicks(focus, QString(ch));
        QApplication::processEvents();
    }
}

void tapField(MaskedEdit* field) {
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(3, field->height() / 2));
    QApplication::processEvents();
}

// The pocket screen with `window` drawn where it stands over it.
QPixmap onScreen(QWidget& screen, QWidget& window) {
    QPixmap picture = screen.grab();
    QPainter painter(&picture);
    painter.drawPixmap(window.mapToGlobal(QPoint(0, 0)) - screen.mapToGlobal(QPoint(0, 0)), window.grab());
    return picture;
}

struct Shot {
    const char* file;
    // Opens the window, brings it to the state to show, and returns it (its owner stays alive in
    // `keep` until the picture is taken).
    std::function<QWidget*(std::shared_ptr<void>& keep)> open;
};

template <class Screen>
Screen* openScreen(std::shared_ptr<void>& keep, Messages& messages) {
    auto screen = std::make_shared<Screen>(messages);
    keep = screen;
    screen->dialog().open();
    if (!QTest::qWaitForWindowActive(&screen->dialog())) std::fprintf(stderr, "a dialog did not come to the front\n");
    return screen.get();
}

}  // namespace
}  // namespace zentrav

int main(int argc, char** argv) {
    using namespace zentrav;
    QApplication app(argc, argv);
    const int zoom = argc == 3 ? std::atoi(argv[2]) : 1;
    if ((argc != 2 && argc != 3) || zoom < 1) {
        std::fprintf(stderr, "usage: zentrav-pictures DIR [ZOOM]\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    kitSettings().confirmMode = false;
    RecordingMessages messages;

    QWidget screen;
    screen.setWindowTitle(QStringLiteral("Zentrav"));
    screen.setGeometry(0, 0, kScreenWidthPx, kScreenHeightPx);
    screen.show();
    if (!QTest::qWaitForWindowExposed(&screen)) return 1;
    OWND = &screen;

    const std::vector<Shot> pictures = {
        {"convlatlon-opening.png",
         [&](std::shared_ptr<void>& keep) -> QWidget* { return &openScreen<ConvLatLon>(keep, messages)->dialog(); }},
        {"convlatlon-locator-typed.png",
         [&](std::shared_ptr<void>& keep) -> QWidget* {
             ConvLatLon* s = openScreen<ConvLatLon>(keep, messages);
             tapField(s->dialog().edit(ConvLatLon::kLoc));
             type(QStringLiteral("IO91WM"));
             return &s->dialog();
         }},
        {"convlatlon-south-west.png",
         [&](std::shared_ptr<void>& keep) -> QWidget* {
             ConvLatLon* s = openScreen<ConvLatLon>(keep, messages);
             tapField(s->dialog().edit(ConvLatLon::kLat));
             type(QStringLiteral("-0.5\t-123.456789"));
             return &s->dialog();
         }},
        {"caldisrum-opening.png",
         [&](std::shared_ptr<void>& keep) -> QWidget* { return &openScreen<CalDisRum>(keep, messages)->dialog(); }},
        {"caldisrum-results.png",
         [&](std::shared_ptr<void>& keep) -> QWidget* {
             openScreen<CalDisRum>(keep, messages);
             type(QStringLiteral("JM19\tIN80\t"));
             return QApplication::activeModalWidget();
         }},
    };

    int failures = 0;
    for (const Shot& p : pictures) {
        std::shared_ptr<void> keep;
        QWidget* window = p.open(keep);
        QApplication::processEvents();
        const QString path = dir.filePath(QString::fromLatin1(p.file));
        QPixmap picture = window ? onScreen(screen, *window) : QPixmap();
        if (zoom > 1) picture = picture.scaled(picture.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (!window || !picture.save(path)) {
            std::fprintf(stderr, "%s: not written\n", p.file);
            ++failures;
            continue;
        }
        std::printf("%s\n", path.toLocal8Bit().constData());
        window->close();
        QApplication::processEvents();
    }
    OWND = nullptr;
    return failures == 0 ? 0 : 1;
}
