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

#include <QPushButton>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "app/globals.h"
#include "app/tappl.h"
#include "app/zentrav.h"
#include "kit/window.h"
#include "screens/gps.h"
#include "screens/mnu.h"
#include "screens/sobre.h"
#include "screens/stsbat.h"
#include "core/messages.h"
#include "kit/dialog.h"
#include "kit/maskededit.h"
#include "kit/settings.h"
#include "kit/units.h"
#include "screens/caldisrum.h"
#include "screens/convlatlon.h"
// The ready-made boxes, the calendar and the text viewer.
#include <QComboBox>
#include <QProgressBar>
#include <QTemporaryDir>
#include "core/text.h"
#include "kit/boxes.h"
#include "kit/calendar.h"
#include "ui_util/browsetxt.h"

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

// The pocket screen with `window` drawn where it stands over it. The offscreen platform draws no
// window decorations: a box with a title gets a plain title bar and frame drawn around it here.
QPixmap onScreen(QWidget& screen, QWidget& window) {
    constexpr int kTitleBarPx = 18;
    QPixmap picture = screen.grab();
    QPainter painter(&picture);
    const QPoint at = window.mapToGlobal(QPoint(0, 0)) - screen.mapToGlobal(QPoint(0, 0));
    const bool titled = !window.windowFlags().testFlag(Qt::FramelessWindowHint) && window.size() != screen.size();
    if (titled) {
        const QRect bar(at.x() - 1, at.y() - kTitleBarPx, window.width() + 2, kTitleBarPx);
        painter.fillRect(bar, QColor(0, 0, 128));
        painter.setPen(Qt::white);
        QFont font = window.font();
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(bar.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, window.windowTitle());
        painter.setPen(Qt::black);
        painter.drawRect(QRect(bar.topLeft(), QSize(window.width() + 1, window.height() + kTitleBarPx)));
    }
    painter.drawPixmap(at, window.grab());
    return picture;
}

struct Shot {
    const char* file;
    // Opens the window, brings it to the state to show, and returns it (its owner stays alive in
    // `keep` until the picture is taken).
    std::function<QWidget*(std::shared_ptr<void>& keep)> open;
};

// A box built in code, opened without waiting; `keep` owns it until the picture is taken.
template <class Box, class... Args>
Box* openBox(std::shared_ptr<void>& keep, Args&&... args) {
    auto box = std::make_shared<Box>(std::forward<Args>(args)...);
    keep = box;
    box->open();
    if (!QTest::qWaitForWindowActive(box.get())) std::fprintf(stderr, "a box did not come to the front\n");
    return box.get();
}

// A text file of a few report lines, in the program's character set, for the text viewer.
std::string sampleReport(const QTemporaryDir& folder) {
    const std::string path = folder.filePath(QStringLiteral("informe.txt")).toStdString();
    std::string text;
    for (const char* line : {"INFORME DE POSICIONES                     Zentrav 8.2.1   Hoja 1",
                             "", "Fecha     Hora      Latitud       Longitud       Locator  Sat",
                             "--------  --------  ------------  -------------  -------  ---"}) {
        text += fromUtf8(line) + "\r\n";
    }
    for (int i = 0; i < 24; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "23-03-94  12:%02d:19  39%s26.%03d N  002%s47.%03d E  JM19JK   %2d", 10 + i,
                      "\xba", 250 + 7 * i, "\xba", 500 - 3 * i, 5 + i % 6);
        text += line;
        text += "\r\n";
    }
    text += "\x1a";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out) {
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    return path;
}

template <class Screen>
Screen* openScreen(std::shared_ptr<void>& keep, Messages& messages) {
    auto screen = std::make_shared<Screen>(messages);
    keep = screen;
    screen->dialog().open();
    if (!QTest::qWaitForWindowActive(&screen->dialog())) std::fprintf(stderr, "a dialog did not come to the front\n");
    return screen.get();
}

// The GPS window connected through a pseudo-terminal that plays a receiver sending a fix, then,
// for `state`, left in the link's other states: "lost" (eleven reads without a sentence after
// the fix) or "hunting" (bytes at a wrong speed for three reads: the line moves on to 9600).
QWidget* connectedGps(std::shared_ptr<void>& keep, const char* state = "") {
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return nullptr;
    for (int fd : {master, slave}) {
        termios t{};
        tcgetattr(fd, &t);
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
    keep = std::shared_ptr<void>(nullptr, [master, slave](void*) {
        close(master);
        close(slave);
    });
    setenv("ZENTRAV_COM4", name, 1);
    GPS();
    Window* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* gps = qobject_cast<Window*>(w); gps && gps->isVisible()) window = gps;
    if (!window) return nullptr;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("CONECTAR")) b->click();
    const std::string fix =
        "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
        "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";
    if (write(master, fix.data(), fix.size()) < 0) return nullptr;
    QTest::qWait(500);  // decoded as it arrives
    auto* screen = window->findChild<GpsScreen*>();
    if (!screen) return window;
    TGps& gps = screen->receiver();
    gps.receive({});  // the tick that closes the read of the fix
    if (std::string(state) == "lost") {
        for (int read = 0; read <= kGpsRetryLimit; ++read) gps.receive("");
    } else if (std::string(state) == "hunting") {
        for (int read = 0; read < kGpsHuntTicks; ++read) gps.receive("\xf0\x80\xfe\x0c\xe0\xf8");
    }
    if (screen->refreshTimer()) UPDATECONTROLS(*window, *screen->refreshTimer());
    return window;
}

QWidget* openGps() {
    GPS();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* gps = qobject_cast<Window*>(w); gps && gps->isVisible()) return gps;
    return nullptr;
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
    CAPLICACION = "Zentrav";
    CVERSION = "8.8.0";
    // The viewer's scratch table goes to a folder of its own.
    QTemporaryDir programFolder;
    qputenv("ZENTRAV_DIR", programFolder.path().toLocal8Bit());

    std::unique_ptr<TAppl> appl = TAppl::New();
    nameApplication(*appl);
    OAPPL = appl.get();

    const std::vector<Shot> pictures = {
        {"mnu-opening.png",
         [&](std::shared_ptr<void>& keep) -> QWidget* {
             auto menu = std::make_shared<Menu>();
             keep = menu;
             menu->dialog().open();
             if (!QTest::qWaitForWindowActive(&menu->dialog())) return nullptr;
             return &menu->dialog();
         }},
        {"sobre.png",
         [&](std::shared_ptr<void>& keep) -> QWidget* {
             auto box = std::shared_ptr<Dialog>(aboutBox().release());
             keep = box;
             box->open();
             return QTest::qWaitForWindowActive(box.get()) ? box.get() : nullptr;
         }},
        {"stsbat-85.png",
         [&](std::shared_ptr<void>& keep) -> QWidget* {
             auto box = std::shared_ptr<Dialog>(batteryBox(85).release());
             keep = box;
             box->open();
             return QTest::qWaitForWindowActive(box.get()) ? box.get() : nullptr;
         }},
        {"stsbat-no-battery.png",
         [&](std::shared_ptr<void>& keep) -> QWidget* {
             auto box = std::shared_ptr<Dialog>(batteryBox(255).release());
             keep = box;
             box->open();
             return QTest::qWaitForWindowActive(box.get()) ? box.get() : nullptr;
         }},
        {"gps-opening.png", [&](std::shared_ptr<void>&) -> QWidget* { return openGps(); }},
        {"gps-connected.png", [&](std::shared_ptr<void>& keep) -> QWidget* { return connectedGps(keep); }},
        {"gps-lost.png", [&](std::shared_ptr<void>& keep) -> QWidget* { return connectedGps(keep, "lost"); }},
        {"gps-hunting.png", [&](std::shared_ptr<void>& keep) -> QWidget* { return connectedGps(keep, "hunting"); }},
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
        {"alert-two-options.png",
         [&](std::shared_ptr<void>& keep) -> QWidget* {
             return openBox<AlertBox>(keep, fromUtf8("¿Borrar el registro?"), std::vector<std::string>{"Si", "No"}, 2,
                                      CAPLICACION + " " + CVERSION);
         }},
        {"alert-long-options.png",
         [&](std::shared_ptr<void>& keep) -> QWidget* {
             return openBox<AlertBox>(keep, std::string("La tabla ha cambiado"),
                                      std::vector<std::string>{"Guardar", "Descartar", "Volver"}, 1, std::string("Salir"));
         }},
        {"msgmeter.png",
         [&](std::shared_ptr<void>& keep) -> QWidget* {
             MeterBox* box = openBox<MeterBox>(keep, std::string("Procesando..."), std::string("Espere por favor"));
             box->meter()->setValue(4);
             return box;
         }},
        {"msgevo.png",
         [&](std::shared_ptr<void>& keep) -> QWidget* {
             return openBox<EvoBox>(keep, std::string("Copiando gps.dbf"), std::string("Registro 120 de 300"),
                                    std::string("Espere por favor"));
         }},
        {"dmsgget.png",
         [&](std::shared_ptr<void>& keep) -> QWidget* {
             return openBox<DateBox>(keep, std::string("Fecha"), std::string("Fecha de salida:"), Date::fromYmd(2008, 3, 5));
         }},
        {"msgdate-march-2008.png",
         [&](std::shared_ptr<void>& keep) -> QWidget* {
             return openBox<CalendarDialog>(keep, Date::fromYmd(2008, 3, 5), std::optional<std::string>(),
                                            Date::fromYmd(2008, 3, 12));
         }},
        {"msgdate-prompt.png",
         [&](std::shared_ptr<void>& keep) -> QWidget* {
             return openBox<CalendarDialog>(keep, Date::fromYmd(2008, 9, 1), std::optional<std::string>("Elija una fecha"),
                                            Date::fromYmd(2008, 9, 1));
         }},
        {"msgdate-31-january-to-february.png",
         [&](std::shared_ptr<void>& keep) -> QWidget* {
             CalendarDialog* dialog = openBox<CalendarDialog>(keep, Date::fromYmd(2008, 1, 31), std::optional<std::string>(),
                                                              Date::fromYmd(2008, 3, 12));
             dialog->monthList()->setCurrentIndex(1);
             return dialog;
         }},
        {"browsetxt.png",
         [&](std::shared_ptr<void>& keep) -> QWidget* {
             auto session = std::make_shared<TextViewerSession>(sampleReport(programFolder));
             keep = session;
             TextViewer* viewer = session->viewer();
             if (!viewer || !QTest::qWaitForWindowActive(viewer)) return nullptr;
             return viewer;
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
        // A dialog is put away without its close handler (the menu's would ask to end the program).
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->done(QDialog::Rejected);
        else
            window->close();
        QApplication::processEvents();
    }
    OWND = nullptr;
    OAPPL = nullptr;
    return failures == 0 ? 0 : 1;
}
