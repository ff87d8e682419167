// SPDX-License-Identifier: GPL-3.0-or-later
// watch: the receiver on a real port without a window, its members printed after each tick.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/receiver_cli.h"
#include "gps/squares.h"
#include "gps/tgps.h"
#include "serial/comport.h"
#include "table/workarea.h"

namespace zentrav::cli {

namespace {

// The boxes of the receiver as lines on standard error ("Fallo al abrir Com4: No existe ...").
class PrintedMessages : public Messages {
public:
    explicit PrintedMessages(std::string who) : who_(std::move(who)) {}
    bool show(BoxKind, const std::string& text, const std::string&) override {
        std::string line;
        for (const char c : text) line += c == '\n' ? std::string(": ") : std::string(1, c);
        std::cerr << who_ << ": " << toUtf8(line) << std::endl;
        return false;
    }

private:
    std::string who_;
};

// Timers on the clock, fired by the loop that owns them.
class ClockTimers : public TimerFactory {
public:
    using Clock = std::chrono::steady_clock;
    class ClockTimer : public Timer {
    public:
        ClockTimer(ClockTimers& owner, int intervalMs, std::function<void()> action)
            : owner_(owner), interval_(intervalMs), action_(std::move(action)) {}
        ~ClockTimer() override { std::erase(owner_.timers_, this); }
        void start() override { due_ = Clock::now() + std::chrono::milliseconds(interval_); }
        void stop() override { due_.reset(); }
        bool active() const override { return due_.has_value(); }
        int interval() const override { return interval_; }

    private:
        friend class ClockTimers;
        ClockTimers& owner_;
        int interval_;
        std::function<void()> action_;
        std::optional<Clock::time_point> due_;
    };

    std::unique_ptr<Timer> createTimer(int intervalMs, std::function<void()> action) override {
        auto timer = std::make_unique<ClockTimer>(*this, intervalMs, std::move(action));
        timers_.push_back(timer.get());
        return timer;
    }
    // Milliseconds until the next timer is due, at most `limit`.
    int msUntilNext(int limit) const {
        int ms = limit;
        for (const ClockTimer* t : timers_)
            if (t->due_) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(*t->due_ - Clock::now()).count();
                ms = std::clamp(static_cast<int>(left), 0, ms);
            }
        return ms;
    }
    // Runs the action of every timer that is due; a window timer goes on running, so it is
    // started again first.
    void fireDue() {
        for (ClockTimer* t : std::vector<ClockTimer*>(timers_)) {
            if (std::find(timers_.begin(), timers_.end(), t) == timers_.end()) continue;
            if (!t->due_ || *t->due_ > Clock::now()) continue;
            t->start();
            t->action_();
        }
    }

private:
    std::vector<ClockTimer*> timers_;
};

struct WatchOptions {
    int port = 0;
    std::optional<int> ticks;
    bool log = false;
    std::string dir;
};

WatchOptions parseWatch(const ParsedArgs& args) {
    WatchOptions o;
    if (const std::optional<std::string> ticks = args.value("--ticks"))
        o.ticks = wholeArg(*ticks, "a number of ticks", 1, 100000000);
    o.log = args.has("--log");
    o.dir = args.value("--dir").value_or("");
    // "COM4", "com4" or "4".
    const std::string& a = args.arguments()[0];
    const std::string digits = a.size() > 3 && upperLatin1(a.substr(0, 3)) == "COM" ? a.substr(3) : a;
    const bool ok = !digits.empty() && digits.size() <= 2 && digits.find_first_not_of("0123456789") == std::string::npos &&
                    std::stoi(digits) >= 1;
    if (!ok) throw UsageError("not a port: '" + a + "' (expected COM1 to COM99)");
    o.port = std::stoi(digits);
    return o;
}

int runWatch(const ParsedArgs& args) {
    const WatchOptions o = parseWatch(args);
    // Short turns, so that Ctrl-C is seen at once however long the wait for bytes.
    constexpr int kTurnMs = 200;
    stopOnSignals();
    ClockTimers timers;
    PollPortWaiter waiter;
    PrintedMessages messages("zentrav-cli watch");
    NoCursors cursors;
    TGps gps(GpsPlatform{timers, waiter, messages, cursors, o.dir});
    if (o.log) gps.Log(true);
    if (!gps.Conecta(o.port)) return kExitFailure;

    // What the link does, in the screen's words, whenever it changes.
    std::string said;
    auto tell = [&] {
        std::string words = linkWords(gps.status());
        if (gps.status().baud && gps.status().link != GpsLink::Hunting && gps.status().link != GpsLink::Searching)
            words += " (" + std::to_string(gps.status().baud) + " baudios)";
        if (words != said) std::cerr << "zentrav-cli watch: " << comPortName(o.port) << " " << toUtf8(words) << std::endl;
        said = words;
    };
    tell();
    // A fix that enters another six-character square, once per crossing (gps/squares.h), as soon
    // as it is decoded.
    SquareWatch squares;
    gps.onChange([&] {
        if (const std::optional<std::string> square = squares.feed(gps))
            std::cerr << "zentrav-cli watch: Nuevo cuadrado " << toUtf8(*square) << std::endl;
    });
    int ticks = 0;
    while (!g_stop && (!o.ticks || ticks < *o.ticks)) {
        const int waitMs = timers.msUntilNext(kTurnMs);
        if (waiter.pending()) waiter.dispatch(waitMs);
        else poll(nullptr, 0, waitMs);
        if (g_stop) break;
        const int closed = gps.readsClosed();
        timers.fireDue();
        tell();
        // A source that turned out not to open (a host not found, a connection refused) has said
        // why on standard error.
        if (gps.status().link == GpsLink::OpenFailed) {
            gps.End();
            closeAllTables();
            return kExitFailure;
        }
        if (gps.readsClosed() == closed) continue;  // a tick's read began, or nothing was due
        ++ticks;
        std::fputs((receiverJson(gps) + "\n").c_str(), stdout);
        std::fflush(stdout);
        tell();
        if (reportLogFailure(gps, "zentrav-cli watch")) {
            gps.End();
            closeAllTables();
            return kExitFailure;
        }
    }
    gps.End();
    closeAllTables();
    return kExitOk;
}

}  // namespace

void addWatchCommand(std::vector<Command>& table) {
    table.push_back(
        {"watch", "read a real receiver and print its members after each tick",
         "Connects the receiver to port COMn as the GPS screen does: the source named by\n"
         "ZENTRAV_COMn (a serial device, optionally DEVICE@BAUD; gpsd://HOST:PORT; tcp://HOST:PORT),\n"
         "else /dev/ttyS(n-1). Every 1500 ms (one reception tick) prints one JSON object as nmea does;\n"
         "standard error tells when the link changes (Sin datos del GPS, Conectado, Buscando\n"
         "velocidad 9600, Conexión perdida, Reconectando a ...), and when a fix enters another\n"
         "six-character square (Nuevo cuadrado JN00AB: two fixes in a row in it, the second 10 m\n"
         "inside its edges; the first fix is not told). A receiver unplugged and plugged\n"
         "back in, or a connection that drops, is picked up again by itself.\n"
         "--ticks N ends after N ticks; otherwise Ctrl-C ends it, with the tables closed. --log and\n"
         "--dir log as nmea does.\n"
         "Exit status 1 when the port cannot be opened (the reason on standard error) or a table\n"
         "cannot be written.",
         Syntax()
             .option("--ticks", "N", "a number of ticks", "ends after N ticks")
             .flag("--log", "logs positions to gps.dbf")
             .option("--dir", "DIR", "a folder", "the folder of the tables (default: the program's)")
             .nonEmpty()
             .argument("COMn")
             .missing("no port given (expected COM1 to COM99)")
             .extra("(one port only)"),
         runWatch});
}

}  // namespace zentrav::cli
