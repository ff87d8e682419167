// SPDX-License-Identifier: GPL-3.0-or-later
// The longest stall of the program's event loop while a receiver is connected to a line that
// sends at 4800 baud. A 1 ms timer records the gaps between its runs while the receiver decodes
// the bytes as they arrive (the port watched from the event loop) and ticks every 1500 ms; a run
// with no receiver connected shows the stalls that the machine itself causes. The longest time the
// receiver's own code held the loop is measured around its timer action and its wait's completion.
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

#include "gps/nmea.h"
#include "gps/tgps.h"
#include "kit/qtplatform.h"
#include "support/pty.h"

namespace {

using namespace zentrav;
using Clock = std::chrono::steady_clock;

constexpr int kBaud = 4800;
constexpr int kBitsPerByte = 10;  // start bit, 8 data bits, stop bit

// A receiver's output: GGA and RMC back to back, each pair a second later than the one before,
// paced as the line carries them.
void writer(int master, const std::atomic<bool>& stop) {
    constexpr std::size_t kSlice = 48;  // 100 ms of the line at 4800 baud
    auto next = Clock::now();
    std::string text;
    int second = 0;
    while (!stop) {
        while (text.size() < kSlice) {
            char time[16];
            std::snprintf(time, sizeof time, "12%02d%02d", second / 60 % 60, second % 60);
            ++second;
            text += nmeaSentence("GPGGA," + std::string(time) + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
            text += nmeaSentence("GPRMC," + std::string(time) + ",A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
        }
        const std::string part = text.substr(0, kSlice);
        text.erase(0, kSlice);
        if (::write(master, part.data(), part.size()) < 0) return;
        next += std::chrono::microseconds(static_cast<long long>(part.size()) * kBitsPerByte * 1000000 / kBaud);
        std::this_thread::sleep_until(next);
    }
}

// The longest time the receiver's own code held the loop: its timer action (the tick's start)
// and the read's completion (examine, decode, restart), measured around each call.
struct HoldClock {
    double longestMs = 0;
    template <typename F>
    void time(F&& f) {
        const auto start = Clock::now();
        f();
        longestMs = std::max(longestMs, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
};

class TimedTimers : public TimerFactory {
public:
    TimedTimers(TimerFactory& inner, HoldClock& clock) : inner_(inner), clock_(clock) {}
    std::unique_ptr<Timer> createTimer(int intervalMs, std::function<void()> action) override {
        return inner_.createTimer(intervalMs, [this, action = std::move(action)] { clock_.time(action); });
    }

private:
    TimerFactory& inner_;
    HoldClock& clock_;
};

class TimedWaiter : public PortWaiter {
public:
    TimedWaiter(PortWaiter& inner, HoldClock& clock) : inner_(inner), clock_(clock) {}
    void read(int handle, int count, int timeoutMs, Done done) override {
        inner_.read(handle, count, timeoutMs, [this, done = std::move(done)](std::string bytes) {
            clock_.time([&] { done(std::move(bytes)); });
        });
    }
    void cancel() override { inner_.cancel(); }
    bool pending() const override { return inner_.pending(); }

private:
    PortWaiter& inner_;
    HoldClock& clock_;
};

struct Result {
    double holdMs = 0;
    double maxGapMs = 0;
    double p99GapMs = 0;
    int decoded = 0;  // sentences decoded (changes of cNMEA seen every 100 ms)
};

enum class Way { None, Loop };

Result measure(Way way, int seconds) {
    test::Pty pty;
    setenv("ZENTRAV_COM4", pty.path().c_str(), 1);
    std::atomic<bool> stop{false};
    std::thread feed(writer, pty.master(), std::cref(stop));

    QWidget window;
    HoldClock hold;
    QtTimerFactory qtTimers(&window);
    TimedTimers timers(qtTimers, hold);
    QtPortWaiter loopWaiter;
    TimedWaiter waiter(loopWaiter, hold);
    RecordingMessages messages;
    NoCursors cursors;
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
    });
    std::optional<std::string> lastNmea;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (gps.cNMEA != lastNmea) {
            lastNmea = gps.cNMEA;
            ++r.decoded;
        }
    });
    if (way != Way::None && !gps.Conecta(4)) {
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
    r.holdMs = hold.longestMs;
    r.p99GapMs = gaps[gaps.size() * 99 / 100];
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char runtime[] = "/tmp/zentrav-bench-XXXXXX";
    if (!std::getenv("XDG_RUNTIME_DIR") && mkdtemp(runtime)) setenv("XDG_RUNTIME_DIR", runtime, 1);
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 12;
    std::printf("event loop while a receiver reads a 4800 baud line, %d s each (1 ms beat)\n", seconds);
    std::printf("%-31s %11s %12s %16s %8s\n", "wait for the port's bytes", "longest gap", "99th pct gap",
                "receiver's hold", "decoded");
    const struct {
        Way way;
        const char* label;
    } ways[] = {{Way::None, "none (no receiver connected)"}, {Way::Loop, "watched from the event loop"}};
    for (const auto& w : ways) {
        const Result r = measure(w.way, seconds);
        std::printf("%-31s %8.2f ms %9.2f ms %13.3f ms %8d\n", w.label, r.maxGapMs, r.p99GapMs, r.holdMs, r.decoded);
    }
    rmdir(runtime);
    return 0;
}
