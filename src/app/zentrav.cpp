// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/zentrav.h"

#include <QDialog>
#include <QIcon>
#include <QSocketNotifier>

#include <memory>

#include "app/application.h"
#include "app/globals.h"
#include "app/mainwindow.h"
#include "app/tappl.h"
#include "kit/controls.h"
#include "kit/messagebox.h"
#include "kit/qtext.h"
#include "kit/settings.h"
#include "platform/instance.h"
#include "screens/mnu.h"
#include "table/workarea.h"

namespace zentrav {

namespace {

constexpr const char* kTitle = "Zentrav";
constexpr const char* kVersion = "8.2.1";
constexpr const char* kGlobalVersion = "8.8.0";
// Short enough for its line of the About box (96 dialog units).
constexpr const char* kCopyright = "(c) 2026 Equipo Zentrav";

// Closes what the main window holds (the menu and any box over it), ending their modal loops, and
// ends the program's own loop.
void closeOwnedWindows(QWidget* window) {
    for (QDialog* dialog : window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) dialog->hide();
    QCoreApplication::exit(0);
}

}  // namespace

void nameApplication(TAppl& appl) {
    appl.cName = kTitle;
    appl.cCpyRght = kCopyright;
    appl.cVer = kVersion;
}

bool STILLRUN(X11Display* display, const InstanceListener& listener) {
    if (display && raiseX11WindowByTitle(*display, kTitle)) return true;
    return !listener.listening() && pokeRunningInstance(kTitle) != PokeResult::NoCopy;
}

bool CLSWND() {
    const bool allowed = OAPPL && OAPPL->lCerrar;
    if (!allowed)
        showMessageBox(BoxKind::Stop, "No puede cerrarse la ventana", "utilice opciones de menu para salir del programa",
                       OWND);
    return allowed;
}

int MAIN(int& argc, char** argv) {
    CAPLICACION = kTitle;
    CVERSION = kGlobalVersion;
    OWND = nullptr;
    OAPPL = nullptr;

    std::unique_ptr<X11Display> display;
    if (runsOnX11()) display = std::make_unique<X11Display>();
    // The per-user socket is taken before the check: of two copies started together, one holds it
    // and the other finds it.
    InstanceListener listener;
    listener.listen(kTitle);
    if (STILLRUN(display.get(), listener)) return 0;

    // The window is the pocket screen, a few hundred kilobytes at most: on X11 a repaint copied
    // over the socket costs less than one through shared memory, which waits for the server's
    // completion event after each (two more wake-ups of a program that repaints once a second).
    // A user's own setting is kept.
    if (qEnvironmentVariableIsEmpty("QT_XCB_NO_MITSHM")) qputenv("QT_XCB_NO_MITSHM", "1");
    Application app(argc, argv);
    QApplication::setWindowIcon(QIcon(resourceBitmap(QStringLiteral("ICON"))));
    // The name of the installed desktop entry, which Wayland compositors match the window to (as
    // its app id) for the entry's name and icon; on X11 the entry names the window's class.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.zentrav.Zentrav"));
    display.reset();
    try {
        // A later copy asks through the socket to bring this one to the front.
        std::unique_ptr<QSocketNotifier> notifier;
        if (listener.listening()) {
            notifier = std::make_unique<QSocketNotifier>(listener.descriptor(), QSocketNotifier::Read);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, [&listener] {
                if (listener.acceptRequest())
                    if (auto* window = qobject_cast<MainWindow*>(OWND)) window->bringToFront();
            });
        }

        std::unique_ptr<TAppl> appl = TAppl::New();
        OAPPL = appl.get();
        nameApplication(*appl);
        kitSettings().confirmMode = false;

        MainWindow window(qs(appl->cName), CLSWND);
        OWND = &window;
        // The kit shows every screen inside the main window and titles its boxes from the names of
        // the run.
        kitSettings().screen = &window;
        kitSettings().defaultBoxTitle = CAPLICACION + " " + CVERSION;
        kitSettings().applicationTitle = appl->cName + " " + appl->cVer;
        bool ended = false;
        QObject::connect(&window, &MainWindow::closed, [&window, &ended] {
            ended = true;
            closeOwnedWindows(&window);
        });
        // The handheld shell's full-screen control (show the input-panel button) has nothing to do
        // on a desktop.
        window.show();

        // The start action: the menu, modal, until the application ends.
        MNU();
        if (!ended) app.exec();

        // The end of the run: every table still open is closed with what it holds.
        closeAllTables();
        kitSettings().screen = nullptr;
        OWND = nullptr;
        OAPPL = nullptr;
        return 0;
    } catch (const RuntimeError& error) {
        endOnRuntimeError(error);
    } catch (const std::exception& error) {
        endOnException(error);
    }
}

}  // namespace zentrav
