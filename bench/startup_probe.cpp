// SPDX-License-Identifier: GPL-3.0-or-later
// The measuring hook of the start-up benchmark, kept out of the program: a library that
// startup_bench preloads (LD_PRELOAD) into the program and into the bare Qt dialog it compares
// with. When ZENTRAV_STARTUP_PROBE names a file, the first paint of a dialog (the menu; the bare
// dialog) writes the monotonic clock (ns) and the resident memory (kB) to it and ends the process
// at once.
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "support/procstat.h"

namespace {

class FirstPaint : public QObject {
public:
    FirstPaint(QObject* parent, std::string path) : QObject(parent), path_(std::move(path)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !qobject_cast<QDialog*>(watched)) return false;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (std::FILE* f = std::fopen(path_.c_str(), "w")) {
            std::fprintf(f, "%lld %ld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                         zentrav::test::residentKb(getpid()));
            std::fclose(f);
        }
        std::_Exit(0);
    }

private:
    std::string path_;
};

void installProbe() {
    const char* path = std::getenv("ZENTRAV_STARTUP_PROBE");
    if (!path || !*path) return;
    QCoreApplication::instance()->installEventFilter(new FirstPaint(QCoreApplication::instance(), path));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
