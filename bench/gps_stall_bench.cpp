// The longest stall of the program's event loop while a receiver is connected to a line that
// sends at 4800 baud. A 1 ms timer records the gaps between its runs while the receiver ticks
// every 1500 ms and reads up to 1024 bytes within 1000 ms. Two ways of waiting are compared: the
// program's (the port watched from the event loop) and a read that blocks inside the tick.
//
//   gps_stall_bench [SECONDS]        (default 12, for each way)
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "kit/qtplatform.h"
#include "support/pty.h"

namespace {

using namespace zentrav;
using Clock = std::chrono::steady_clock;

constexpr int kBaud = 4800;
constexpr int kBitsPerByte = 10;  // start bit, 8 data bits, stop bit

// A receiver's output: GGA and RMC back to back, paced as the line carries them.
void writer(int master, const std::atomic<bool>& stop) {
    const std::string gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    const std::string rmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";
    const std::string text = gga + rmc;
    constexpr std::size_t kSlice = 48;  // 100 ms of the line at 4800 baud is 480 bytes
    auto next = Clock::now();
    std::size_t at = 0;
    while (!stop) {
        std::string part;
        while (part.size() < kSlice) {
            part += text[at];
            at = (at + 1) % text.size();
        }
        if (::write(master, part.data(), part.size()) < 0) return;
        next += std::chrono::microseconds(static_cast<long long>(part.size()) * kBitsPerByte * 1000000 / kBaud);
        std::this_thread::sleep_until(next);
    }
}

struct Result {
    double maxGapMs = 0;
    double p99GapMs = 0;
    int ticks = 0;
    int decoded = 0;
};

Result measure(bool blocking, int seconds) {
    test::Pty pty;
    setenv("ZENTRAV_COM4", pty.path().c_str(), 1);
    std::atomic<bool> stop{false};
    std::thread feed(writer, pty.master(), std::cref(stop));

    QWidget window;
    QtTimerFactory timers(&window);
    QtPortWaiter loopWaiter;
    BlockingPortWaiter blockingWaiter;
    RecordingMessages messages;
    NoCursors cursors;
    PortWaiter& waiter = blocking ? static_cast<PortWaiter&>(blockingWaiter) : loopWaiter;
    TGps gps(GpsPlatform{timers, waiter, messages, cursors});

    Result r;
    std::vector<double> gaps;
    auto last = Clock::now();
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        gaps.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        // A tick has run when the reception timer was stopped and started again.
        static bool wasActive = true;
        const bool active = gps.oTimer && gps.oTimer->active();
        if (active && !wasActive) ++r.ticks;
        wasActive = active;
    });
    std::optional<std::string> lastNmea;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (gps.cNMEA != lastNmea) {
            lastNmea = gps.cNMEA;
            ++r.decoded;
        }
    });
    if (!gps.Conecta(4)) {
        std::fprintf(stderr, "gps_stall_bench: cannot open %s\n", pty.path().c_str());
        std::exit(1);
    }
    beat.start(1);
    watch.start(100);
    last = Clock::now();
    QTimer::singleShot(seconds * 1000, [] { QApplication::quit(); });
    QApplication::exec();
    beat.stop();
    watch.stop();
    gps.End();
    stop = true;
    feed.join();

    gaps.erase(gaps.begin());  // the first gap runs from before the loop started
    std::sort(gaps.begin(), gaps.end());
    r.maxGapMs = gaps.back();
    r.p99GapMs = gaps[gaps.size() * 99 / 100];
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 12;
    std::printf("event loop while a receiver reads a 4800 baud line, %d s each (1 ms beat)\n", seconds);
    std::printf("%-34s %12s %12s %7s %9s\n", "wait for the port's bytes", "longest ms", "99th pct ms", "ticks", "decoded");
    for (const bool blocking : {false, true}) {
        const Result r = measure(blocking, seconds);
        std::printf("%-34s %12.2f %12.2f %7d %9d\n",
                    blocking ? "blocking read inside the tick" : "watched from the event loop", r.maxGapMs,
                    r.p99GapMs, r.ticks, r.decoded);
    }
    return 0;
}
