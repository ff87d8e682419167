#include "app/application.h"

#include <cstdlib>

#include "app/globals.h"
#include "app/tappl.h"
#include "kit/messagebox.h"
#include "platform/folder.h"

namespace zentrav {

namespace {
constexpr const char* kErrorTitle = "FWPPC Error";
constexpr int kExitAfterError = 1;
}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setQuitOnLastWindowClosed(false);
}

bool Application::notify(QObject* receiver, QEvent* event) {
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
    writeErrorFile(OAPPL ? OAPPL->cDirLocal : programFolder(), report);
    showMessageBox(BoxKind::Information, report, kErrorTitle);
    std::_Exit(kExitAfterError);
}

void endOnException(const std::exception& error) {
    endOnRuntimeError(RuntimeError(error.what()));
}

}  // namespace zentrav
