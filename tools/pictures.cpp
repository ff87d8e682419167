// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the program's screens offscreen to PNG files, as the user sees them: the real main window
// (the 240 x 320 pocket screen) with the menu in it and each screen or box opened over the menu in
// its opening state and after typical input, with the frames and title bars the program draws.
//
//   zentrav-pictures DIR [ZOOM]   (tools/pictures DIR [ZOOM] builds and runs it)
//
// ZOOM (a whole number, default 1) enlarges every picture pixel by pixel, for close inspection.
//
// A new screen adds its pictures to the table in main().
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "app/globals.h"
#include "app/mainwindow.h"
#include "app/tappl.h"
#include "app/zentrav.h"
#include "core/text.h"
#include "gps/tgps.h"
#include "kit/boxes.h"
#include "kit/calendar.h"
#include "kit/dialog.h"
#include "kit/maskededit.h"
#include "kit/messagebox.h"
#include "kit/screen.h"
#include "kit/settings.h"
#include "kit/window.h"
#include "screens/caldisrum.h"
#include "screens/convlatlon.h"
#include "screens/gps.h"
#include "screens/mapa.h"
#include "screens/mnu.h"
#include "screens/rumbopanel.h"
#include "screens/skypanel.h"
#include "screens/sobre.h"
#include "screens/stsbat.h"
#include "support/recording.h"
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

// A shot brings the screen to the state it shows. What it opened stays in `keep` until the picture
// is taken; releasing it puts everything away again, leaving the menu alone on the screen.
struct Shot {
    const char* file;
    std::function<bool(std::shared_ptr<void>& keep)> open;
};

// Keeps an object until the picture is taken.
template <class T>
T* kept(std::shared_ptr<void>& keep, std::shared_ptr<T> object) {
    keep = object;
    return object.get();
}

// Shows a window of the kit without waiting for it.
bool shown(QDialog& dialog) {
    dialog.open();
    return QTest::qWaitForWindowExposed(dialog.window());
}

template <class Screen>
Screen* openScreen(std::shared_ptr<void>& keep, Messages& messages) {
    Screen* screen = kept(keep, std::make_shared<Screen>(messages));
    shown(screen->dialog());
    return screen;
}

// Keeps the GPS window open until the picture is taken, then closes it (its receiver ends).
Window* openGps(std::shared_ptr<void>& keep) {
    GPS();
    auto* window = qobject_cast<Window*>(topPanel());
    if (!window) return nullptr;
    QPointer<Window> guard = window;
    keep = std::shared_ptr<void>(nullptr, [guard](void*) {
        if (guard) guard->close();
    });
    return window;
}

// The GPS window connected through a pseudo-terminal that plays a receiver sending a fix, then,
// for `state`, left in the link's other states: "lost" (eleven reads without a sentence after
// the fix) or "hunting" (bytes at a wrong speed for three reads: the line moves on to 9600).
bool connectedGps(std::shared_ptr<void>& keep, const std::string (&fix)[2], const std::string& state = {}) {
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return false;
    for (int fd : {master, slave}) {
        termios t{};
        tcgetattr(fd, &t);
        cfmakeraw(&t);
        tcsetattr(fd, TCSANOW, &t);
    }
    setenv("ZENTRAV_COM4", name, 1);
    std::shared_ptr<void> window;
    Window* gps = openGps(window);
    keep = std::shared_ptr<void>(nullptr, [window, master, slave](void*) mutable {
        window.reset();
        close(master);
        close(slave);
    });
    if (!gps) return false;
    for (QPushButton* b : gps->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("CONECTAR")) b->click();
    const std::string sentences = fix[0] + fix[1];
    if (write(master, sentences.data(), sentences.size()) < 0) return false;
    QTest::qWait(500);  // decoded as it arrives
    auto* screen = gps->findChild<GpsScreen*>();
    if (!screen) return true;
    TGps& receiver = screen->receiver();
    receiver.receive({});  // the tick that closes the read of the fix
    if (state == "lost") {
        for (int read = 0; read <= kGpsRetryLimit; ++read) receiver.receive("");
    } else if (state == "hunting") {
        for (int read = 0; read < LinkState::kHuntReads; ++read) receiver.receive("\xf0\x80\xfe\x0c\xe0\xf8");
    }
    if (screen->refreshTimer()) UPDATECONTROLS(*gps, *screen->refreshTimer());
    return true;
}

// A fix east of Greenwich (the example receiver) and one in the western Americas.
const std::string kFixMunich[2] = {
    "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n",
    "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"};
const std::string kFixCalifornia[2] = {
    "$GPGGA,184530,3843.1120,N,12118.8704,W,1,09,0.8,12.3,M,-30.1,M,,*4B\r\n",
    "$GPRMC,184530,A,3843.1120,N,12118.8704,W,000.3,120.5,150526,,*0A\r\n"};

// The sky panel over the connected GPS window, with the sky of a recorded second.
bool skyPanel(std::shared_ptr<void>& keep, const char* recording, int second) {
    std::shared_ptr<void> gps;
    if (!connectedGps(gps, kFixMunich)) return false;
    auto* window = qobject_cast<Window*>(topPanel());
    auto* screen = window ? window->findChild<GpsScreen*>() : nullptr;
    if (!screen) return false;
    screen->receiver().receive(test::secondOf(recording, second));
    if (screen->refreshTimer()) UPDATECONTROLS(*window, *screen->refreshTimer());
    QPointer<SkyPanel> panel = new SkyPanel(window);
    panel->open(screen->receiver());
    keep = std::shared_ptr<void>(nullptr, [gps, panel](void*) mutable {
        delete panel.data();
        gps.reset();
    });
    return true;
}

// A receiver driving north-east out of Madrid at 12 knots, on the edge of a square.
const std::string kFixMadrid[2] = {
    "$GPGGA,101502,4025.7020,N,00340.3400,W,1,09,0.8,667.0,M,51.2,M,,*51\r\n",
    "$GPRMC,101502,A,4025.7020,N,00340.3400,W,012.0,045.0,150526,,*09\r\n"};

// The panel RUMBO over the connected GPS window, with a target typed into it.
bool rumboPanel(std::shared_ptr<void>& keep) {
    std::shared_ptr<void> gps;
    if (!connectedGps(gps, kFixMadrid)) return false;
    auto* window = qobject_cast<Window*>(topPanel());
    if (!window) return false;
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == QLatin1String("RUMBO")) b->click();
    auto* panel = qobject_cast<RumboPanel*>(topPanel());
    if (!panel) return false;
    QPointer<RumboPanel> guard = panel;
    keep = std::shared_ptr<void>(nullptr, [gps, guard](void*) mutable {
        delete guard.data();
        gps.reset();
    });
    type(QStringLiteral("JN11CK"));
    if (QWidget* field = QApplication::focusWidget()) QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();
    return true;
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
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    return path;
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
    RecordingMessages messages;
    // The viewer's scratch table goes to a folder of its own, and the user's settings (the
    // locators the distance screen remembers) to another: the pictures show the program as new.
    QTemporaryDir programFolder;
    qputenv("ZENTRAV_DIR", programFolder.path().toLocal8Bit());
    QTemporaryDir settingsFolder;
    qputenv("XDG_CONFIG_HOME", settingsFolder.path().toLocal8Bit());

    // The program as MAIN sets it up: the names of the run, the main window, the menu in it.
    CAPLICACION = "Zentrav";
    CVERSION = "8.8.0";
    std::unique_ptr<TAppl> appl = TAppl::New();
    nameApplication(*appl);
    OAPPL = appl.get();
    kitSettings().confirmMode = false;
    MainWindow screen(QString::fromStdString(appl->cName), [] { return true; });
    OWND = &screen;
    kitSettings().screen = &screen;
    kitSettings().defaultBoxTitle = CAPLICACION + " " + CVERSION;
    kitSettings().applicationTitle = appl->cName + " " + appl->cVer;
    screen.show();
    if (!QTest::qWaitForWindowExposed(&screen)) return 1;
    auto menu = std::make_unique<Menu>();
    if (!shown(menu->dialog())) return 1;

    const std::vector<Shot> pictures = {
        {"mnu-opening.png", [&](std::shared_ptr<void>&) { return true; }},
        {"mnu-terminar.png",
         [&](std::shared_ptr<void>& keep) {
             return shown(*kept(keep, std::make_shared<MessageBox>(BoxKind::Question, "Terminar Aplicacion", appl->cName)));
         }},
        {"sobre.png",
         [&](std::shared_ptr<void>& keep) { return shown(*kept(keep, std::shared_ptr<Dialog>(aboutBox().release()))); }},
        {"stsbat-85.png",
         [&](std::shared_ptr<void>& keep) { return shown(*kept(keep, std::shared_ptr<Dialog>(batteryBox(85).release()))); }},
        {"stsbat-no-battery.png",
         [&](std::shared_ptr<void>& keep) { return shown(*kept(keep, std::shared_ptr<Dialog>(batteryBox(255).release()))); }},
        {"gps-opening.png", [&](std::shared_ptr<void>& keep) { return openGps(keep) != nullptr; }},
        {"gps-connected.png", [&](std::shared_ptr<void>& keep) { return connectedGps(keep, kFixMunich); }},
        {"gps-connected-west.png", [&](std::shared_ptr<void>& keep) { return connectedGps(keep, kFixCalifornia); }},
        {"gps-lost.png", [&](std::shared_ptr<void>& keep) { return connectedGps(keep, kFixMunich, "lost"); }},
        {"gps-hunting.png", [&](std::shared_ptr<void>& keep) { return connectedGps(keep, kFixMunich, "hunting"); }},
        {"gps-cielo.png", [&](std::shared_ptr<void>& keep) { return skyPanel(keep, "sky-nmea410.nmea", 3); }},
        {"gps-cielo-cold.png", [&](std::shared_ptr<void>& keep) { return skyPanel(keep, "sky-nmea410.nmea", 1); }},
        {"gps-rumbo.png", [&](std::shared_ptr<void>& keep) { return rumboPanel(keep); }},
        {"gps-open-failed.png",
         [&](std::shared_ptr<void>& keep) {
             setenv("ZENTRAV_COM4", "/nonexistent/tty", 1);
             std::shared_ptr<void> window;
             Window* gps = openGps(window);
             if (!gps) return false;
             auto box = std::make_shared<MessageBox>(BoxKind::Information, "Fallo al abrir Com4:", "Information");
             keep = std::shared_ptr<void>(nullptr, [window, box](void*) mutable {
                 box.reset();
                 window.reset();
             });
             return shown(*box);
         }},
        {"convlatlon-opening.png", [&](std::shared_ptr<void>& keep) { return openScreen<ConvLatLon>(keep, messages) != nullptr; }},
        {"convlatlon-locator-typed.png",
         [&](std::shared_ptr<void>& keep) {
             ConvLatLon* s = openScreen<ConvLatLon>(keep, messages);
             tapField(s->dialog().edit(ConvLatLon::kLoc));
             type(QStringLiteral("IO91WM"));
             return true;
         }},
        {"convlatlon-west.png",
         [&](std::shared_ptr<void>& keep) {
             ConvLatLon* s = openScreen<ConvLatLon>(keep, messages);
             tapField(s->dialog().edit(ConvLatLon::kLatGra));
             type(QStringLiteral("37\t46\t29.6\t-122\t25\t9.9\t"));
             return true;
         }},
        {"convlatlon-south-west.png",
         [&](std::shared_ptr<void>& keep) {
             ConvLatLon* s = openScreen<ConvLatLon>(keep, messages);
             tapField(s->dialog().edit(ConvLatLon::kLat));
             type(QStringLiteral("-0.5\t-123.456789"));
             return true;
         }},
        {"convlatlon-locator-erroneo.png",
         [&](std::shared_ptr<void>& keep) {
             auto screen = std::make_shared<ConvLatLon>(messages);
             if (!shown(screen->dialog())) return false;
             tapField(screen->dialog().edit(ConvLatLon::kLoc));
             type(QStringLiteral("SJ19JK"));
             auto box = std::make_shared<MessageBox>(BoxKind::Stop, "Locator erroneo", "Stop");
             keep = std::shared_ptr<void>(nullptr, [screen, box](void*) mutable {
                 box.reset();
                 screen.reset();
             });
             return shown(*box);
         }},
        {"caldisrum-opening.png", [&](std::shared_ptr<void>& keep) { return openScreen<CalDisRum>(keep, messages) != nullptr; }},
        {"caldisrum-results.png",
         [&](std::shared_ptr<void>& keep) {
             openScreen<CalDisRum>(keep, messages);
             type(QStringLiteral("JM19\tIN80\t"));
             return true;
         }},
        {"caldisrum-mapa.png",
         [&](std::shared_ptr<void>& keep) {
             auto screen = std::make_shared<CalDisRum>(messages);
             if (!shown(screen->dialog())) return false;
             type(QStringLiteral("JM19\tPM95\t"));
             auto box = std::shared_ptr<Dialog>(mapBox(*locatorPlace("JM19"), {*locatorPlace("PM95")}).release());
             keep = std::shared_ptr<void>(nullptr, [screen, box](void*) mutable {
                 box.reset();
                 screen.reset();
             });
             return shown(*box);
         }},
        {"alert-two-options.png",
         [&](std::shared_ptr<void>& keep) {
             return shown(*kept(keep, std::make_shared<AlertBox>(fromUtf8("¿Borrar el registro?"),
                                                                std::vector<std::string>{"Si", "No"}, 2,
                                                                kitSettings().defaultBoxTitle)));
         }},
        {"alert-long-options.png",
         [&](std::shared_ptr<void>& keep) {
             return shown(*kept(keep, std::make_shared<AlertBox>(std::string("La tabla ha cambiado"),
                                                                std::vector<std::string>{"Guardar", "Descartar", "Volver"},
                                                                1, std::string("Salir"))));
         }},
        {"msgmeter.png",
         [&](std::shared_ptr<void>& keep) {
             auto* box = kept(keep, std::make_shared<MeterBox>(std::string("Procesando..."), std::string("Espere por favor")));
             box->meter()->setValue(4);
             return shown(*box);
         }},
        {"msgevo.png",
         [&](std::shared_ptr<void>& keep) {
             return shown(*kept(keep, std::make_shared<EvoBox>(std::string("Copiando gps.dbf"),
                                                              std::string("Registro 120 de 300"),
                                                              std::string("Espere por favor"))));
         }},
        {"dmsgget.png",
         [&](std::shared_ptr<void>& keep) {
             return shown(*kept(keep, std::make_shared<DateBox>(std::string("Fecha"), std::string("Fecha de salida:"),
                                                               Date::fromYmd(2008, 3, 5))));
         }},
        {"msgdate-march-2008.png",
         [&](std::shared_ptr<void>& keep) {
             return shown(*kept(keep, std::make_shared<CalendarDialog>(Date::fromYmd(2008, 3, 5), std::optional<std::string>(),
                                                                      Date::fromYmd(2008, 3, 12))));
         }},
        {"msgdate-prompt.png",
         [&](std::shared_ptr<void>& keep) {
             return shown(*kept(keep, std::make_shared<CalendarDialog>(Date::fromYmd(2008, 9, 1),
                                                                      std::optional<std::string>("Elija una fecha"),
                                                                      Date::fromYmd(2008, 9, 1))));
         }},
        {"msgdate-31-january-to-february.png",
         [&](std::shared_ptr<void>& keep) {
             auto* dialog = kept(keep, std::make_shared<CalendarDialog>(Date::fromYmd(2008, 1, 31), std::optional<std::string>(),
                                                                       Date::fromYmd(2008, 3, 12)));
             if (!shown(*dialog)) return false;
             dialog->monthList()->setCurrentIndex(1);
             return true;
         }},
        {"browsetxt.png",
         [&](std::shared_ptr<void>& keep) {
             auto* session = kept(keep, std::make_shared<TextViewerSession>(sampleReport(programFolder)));
             return session->viewer() && QTest::qWaitForWindowExposed(session->viewer()->window());
         }},
    };

    int failures = 0;
    for (const Shot& p : pictures) {
        std::shared_ptr<void> keep;
        const bool ready = p.open(keep);
        QApplication::processEvents();
        const QString path = dir.filePath(QString::fromLatin1(p.file));
        QPixmap picture = ready ? screen.grab() : QPixmap();
        if (zoom > 1) picture = picture.scaled(picture.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (!ready || !picture.save(path)) {
            std::fprintf(stderr, "%s: not written\n", p.file);
            ++failures;
        } else {
            std::printf("%s\n", path.toLocal8Bit().constData());
        }
        keep.reset();
        QApplication::processEvents();
        if (topPanel() != &menu->dialog()) {
            std::fprintf(stderr, "%s: the screen was not put away\n", p.file);
            return 1;
        }
    }
    // The menu goes without its close handler (which would ask to end the program).
    menu->dialog().done(QDialog::Rejected);
    menu.reset();
    kitSettings().screen = nullptr;
    OWND = nullptr;
    OAPPL = nullptr;
    return failures == 0 ? 0 : 1;
}
