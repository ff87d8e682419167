// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdlib>

#include "app/globals.h"
#include "app/tappl.h"
#include "kit/messagebox.h"
#include "platform/folder.h"

namespace zentrav {

namespace {
// Title of the information box that reports the error just before the program ends.
constexpr const char* kErrorTitle = "FWPPC Error";
constexpr int kExitAfterError = 1;
}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // The event loop does not stop when the last window closes: it ends through
    // QCoreApplication::exit when the main window emits closed.
    setQuitOnLastWindowClosed(false);
    useSpanishTexts(*this);
}

bool useSpanishTexts(QCoreApplication& app) {
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    QLocale::setDefault(spanish);
    // The translator has the application as its parent, so the application owns it once it is
    // installed.
    auto* qt = new QTranslator(&app);
    if (!qt->load(spanish, QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // A translator that failed to load is deleted at once rather than left hanging on the
        // application.
        delete qt;
        return false;
    }
    QCoreApplication::installTranslator(qt);
    return true;
}

bool Application::notify(QObject* receiver, QEvent* event) {
    // Any exception thrown by an event handler reaches this point. Both handlers never return, so
    // no value is needed after the catches.
    try {
        return QApplication::notify(receiver, event);
    } catch (const RuntimeError& error) {
        endOnRuntimeError(error);
    } catch (const std::exception& error) {
        endOnException(error);
    }
}

void endOnRuntimeError(const RuntimeError& error) {
    const std::string report = errorReport(error);
    // OAPPL is still null before TAppl::New, so the report then goes to the program folder.
    writeErrorFile(OAPPL ? OAPPL->cDirLocal : programFolder(), report);
    showMessageBox(BoxKind::Information, report, kErrorTitle);
    // std::_Exit runs no destructors and no atexit handlers, so END and the close guard are
    // skipped.
    std::_Exit(kExitAfterError);
}

void endOnException(const std::exception& error) {
    // The text of a foreign exception goes through the same report, box and exit.
    endOnRuntimeError(RuntimeError(error.what()));
}

}  // namespace zentrav
