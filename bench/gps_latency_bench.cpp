// SPDX-License-Identifier: GPL-3.0-or-later
// From a fix sent to the screen showing it, for the program and for gpsd's own clients fed the same
// sentences at the same instants. Under a private Xvfb: the program's GPS window on one
// pseudo-terminal, a private gpsd (on a free port) reading another, xgps in the same X server
// and cgps in a terminal of the bench's own. Each fix (GGA then RMC, a second apart, each with a new
// time and position) is written to both lines back to back; then the bench waits for each client
// to show it: the first change the X server reports (DAMAGE) in the program's fields or anywhere in
// xgps's window, and cgps's first output. A fix not shown within the second is counted as missed.
//
//   gps_latency_bench [FIXES]     (default 60)
//
// Needs, beyond the build: Xvfb, gpsd, gpsd-clients (xgps, cgps) with python3-gi and GTK 3's
// typelibs for xgps.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gps/nmea.h"
#include "support/net.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/xvfb.h"
#include "terminal_client.h"

namespace {

using namespace zentrav;
using Clock = std::chrono::steady_clock;

constexpr int kFixIntervalMs = 1000;
constexpr int kFieldsBottomPx = 240;  // the program's fields lie above its buttons and status line

// A top-level window on screen whose title begins with `prefix`, or 0 (toolkits also keep
// unmapped and input-only windows of the same title).
Window windowStartingWith(Display* d, const std::string& prefix) {
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d, children[i], &a) || a.c_class != InputOutput || a.map_state != IsViewable) continue;
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name) {
            if (std::string(name).rfind(prefix, 0) == 0) found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

Window waitForWindow(Display* d, const std::string& prefix, int ms) {
    for (int waited = 0; waited < ms; waited += 50) {
        if (Window w = windowStartingWith(d, prefix)) return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

struct Client {
    const char* name;
    std::vector<double> latencies;  // ms, of the fixes shown
    int missed = 0;
    std::optional<Clock::time_point> shownAt;  // for the fix under way
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

std::string fix(int k) {
    char time[16], lat[32];
    std::snprintf(time, sizeof time, "12%02d%02d", k / 60 % 60, k % 60);
    std::snprintf(lat, sizeof lat, "4807.%03d", k % 1000);
    return nmeaSentence("GPGGA," + std::string(time) + "," + lat + ",N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
           nmeaSentence("GPRMC," + std::string(time) + ",A," + lat + ",N,01131.000,E,022.4,084.4,230394,003.1,W");
}

void writeAll(int fd, const std::string& bytes) {
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::fprintf(stderr, "gps_latency_bench: a short write\n");
}

}  // namespace

int main(int argc, char** argv) {
    const int fixes = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    // Room for every window side by side: a covered window is not drawn, and so not measured.
    test::Xvfb x("1920x1200x24");
    if (!x.ok()) {
        std::fprintf(stderr, "gps_latency_bench: Xvfb did not start\n");
        return 1;
    }
    Display* d = x.display();
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(d, &damageEvent, &damageError)) {
        std::fprintf(stderr, "gps_latency_bench: the X server has no DAMAGE extension\n");
        return 1;
    }
    test::TempDir dir;
    test::Pty ours, theirs;

    const int port = test::freePort();
    test::Process gpsd("/usr/sbin/gpsd", {"-N", "-n", "-b", "-S", std::to_string(port), "-F", dir.file("gpsd.sock"),
                                          theirs.path()});
    for (int i = 0; i < 100 && !test::listening(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!test::listening(port)) {
        std::fprintf(stderr, "gps_latency_bench: gpsd did not start\n");
        return 1;
    }
    const std::string server = "127.0.0.1:" + std::to_string(port);
    test::Process program(test::builtProgram("zentrav"), {},
                          {{"DISPLAY", x.name()}, {"QT_QPA_PLATFORM", "xcb"}, {"ZENTRAV_DIR", dir.path()},
                           {"XDG_RUNTIME_DIR", dir.path()}, {"ZENTRAV_COM4", ours.path()}});
    if (!x.waitForWindow("Zentrav", 15000)) {
        std::fprintf(stderr, "gps_latency_bench: the program did not start\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (const char* key : {"Tab", "Tab", "Return"}) x.key(key);  // "Lat,Lon" -> "Rumbo" -> "GPS"
    Window gpsWindow = waitForWindow(d, "Zentrav GPS", 5000);
    if (!gpsWindow) gpsWindow = waitForWindow(d, "Zentrav", 1000);  // the GPS screen inside the main window
    // "CONECTAR" pressed with the pointer, the window moved clear of xgps first.
    constexpr int kWindowX = 1400, kConectarX = 5 + 47, kConectarY = 244 + 12;
    XMoveWindow(d, gpsWindow, kWindowX, 0);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    XTestFakeMotionEvent(d, 0, kWindowX + kConectarX, kConectarY, CurrentTime);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XSync(d, False);
    // The program has set the line up when its speed has changed from the pseudo-terminal's own.
    auto connected = [&] {
        termios t{};
        tcgetattr(ours.slave(), &t);
        return cfgetospeed(&t) == B4800;
    };
    for (int i = 0; i < 50 && !connected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!connected()) {
        std::fprintf(stderr, "gps_latency_bench: the GPS screen did not connect\n");
        return 1;
    }

    test::Process xgps("/usr/bin/xgps", {server}, {{"DISPLAY", x.name()}, {"XDG_RUNTIME_DIR", dir.path()}});
    const Window xgpsWindow = waitForWindow(d, "xgps", 20000);
    TerminalClient cgps("/usr/bin/cgps", {server});
    if (!gpsWindow || !xgpsWindow) {
        std::fprintf(stderr, "gps_latency_bench: no window for %s\n", gpsWindow ? "xgps" : "the GPS screen");
        return 1;
    }
    XDamageCreate(d, gpsWindow, XDamageReportRawRectangles);
    XDamageCreate(d, xgpsWindow, XDamageReportRawRectangles);
    XFlush(d);

    Client clients[] = {{"Zentrav GPS screen", {}, 0, {}}, {"xgps (gpsd)", {}, 0, {}}, {"cgps (gpsd)", {}, 0, {}}};
    // Serves the X connection and cgps's terminal until `until`, noting the first sign of each.
    auto watch = [&](Clock::time_point until, bool note) {
        for (;;) {
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type != damageEvent + XDamageNotify) continue;
                const auto* damage = reinterpret_cast<const XDamageNotifyEvent*>(&e);
                const bool mine = damage->drawable == gpsWindow;
                if (mine && damage->area.y >= kFieldsBottomPx) continue;  // the status line's age
                Client& c = clients[mine ? 0 : 1];
                if (note && !c.shownAt) c.shownAt = Clock::now();
            }
            if (cgps.drew() && note && !clients[2].shownAt) clients[2].shownAt = Clock::now();
            const auto now = Clock::now();
            if (now >= until) return;
            pollfd p[2] = {{ConnectionNumber(d), POLLIN, 0}, {cgps.fd(), POLLIN, 0}};
            poll(p, 2, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count()));
        }
    };

    // Warm-up: every client connected and showing fixes.
    auto next = Clock::now();
    constexpr int kWarmUpFixes = 8;
    for (int k = 0; k < kWarmUpFixes; ++k) {
        const std::string bytes = fix(k);
        writeAll(ours.master(), bytes);
        writeAll(theirs.master(), bytes);
        next += std::chrono::milliseconds(kFixIntervalMs);
        watch(next, false);
    }
    for (int k = kWarmUpFixes; k < kWarmUpFixes + fixes; ++k) {
        for (Client& c : clients) c.shownAt.reset();
        const std::string bytes = fix(k);
        const auto sent = Clock::now();
        writeAll(ours.master(), bytes);
        writeAll(theirs.master(), bytes);
        next = sent + std::chrono::milliseconds(kFixIntervalMs);
        watch(next, true);
        for (Client& c : clients) {
            if (c.shownAt) c.latencies.push_back(std::chrono::duration<double, std::milli>(*c.shownAt - sent).count());
            else ++c.missed;
        }
    }
    std::printf("fix to screen, %d fixes a second apart, the same sentences to each at the same instant\n", fixes);
    std::printf("%-22s %10s %10s %10s %8s\n", "", "median", "max", "min", "shown");
    for (const Client& c : clients)
        std::printf("%-22s %7.1f ms %7.1f ms %7.1f ms %4zu/%d\n", c.name, percentile(c.latencies, 0.5),
                    percentile(c.latencies, 1.0), percentile(c.latencies, 0.0), c.latencies.size(), fixes);
    const double xgpsMedian = percentile(clients[1].latencies, 0.5);
    if (xgpsMedian > 0)
        std::printf("median ratio to xgps: %.2f\n", percentile(clients[0].latencies, 0.5) / xgpsMedian);
    program.kill(SIGKILL);
    xgps.kill(SIGTERM);
    gpsd.kill(SIGTERM);
    return 0;
}
