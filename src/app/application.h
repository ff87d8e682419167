// SPDX-License-Identifier: GPL-3.0-or-later
// The program's Qt application: every event handler runs under the one handler of unhandled
// run-time errors, which writes "error.txt", shows the "FWPPC Error" box and ends the program.
#pragma once

#include <QApplication>

#include "core/error.h"

namespace zentrav {

class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// The run's texts are Spanish: the default locale (names of months and days in Qt's own controls)
// and Qt's own Spanish translations of its standard texts (Debian package qt6-translations-l10n).
// False when the translations are not installed; the program then runs with Qt's English texts.
bool useSpanishTexts(QCoreApplication& app);

// Report, box, immediate end: the orderly exit is not run (no close guard, "borra.me" stays).
[[noreturn]] void endOnRuntimeError(const RuntimeError& error);
// Errors that are not the program's own (out of memory, a library's exception) end the same way.
[[noreturn]] void endOnException(const std::exception& error);

}  // namespace zentrav
