/*
 * Measures program start-up for benchmarks. When the environment variable names a file, an event
 * filter on the given widget waits for the widget's first paint and lets the widget paint. It then
 * writes the monotonic clock in nanoseconds and the resident memory in kB, read from
 * /proc/self/status (-1 when not found), to that file and ends the process at once.
 */
#include "kit/probe.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

namespace zentrav {

namespace {

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        // The rest of a line whose first word is not the key is skipped, so the next word read
        // starts the following line.
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

class FirstPaint : public QObject {
public:
    FirstPaint(QObject* parent, std::string path) : QObject(parent), path_(std::move(path)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            const bool handled = watched->event(event);
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (std::FILE* f = std::fopen(path_.c_str(), "w")) {
                std::fprintf(f, "%lld %ld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                             residentKb());
                std::fclose(f);
            }
            std::_Exit(0);
            return handled;
        }
        return false;
    }

private:
    std::string path_;
};

}  // namespace

void installStartupProbe(QWidget* widget) {
    const char* path = std::getenv("ZENTRAV_STARTUP_PROBE");
    if (!path || !*path || !widget) return;
    widget->installEventFilter(new FirstPaint(widget, path));
}

}  // namespace zentrav
