// SPDX-License-Identifier: GPL-3.0-or-later
// The program while its GPS screen receives: the real program under a private Xvfb, its menu's
// "GPS" chosen and "CONECTAR" pressed by keyboard, a pseudo-terminal playing a receiver at
// 4800 baud that sends a GGA and an RMC sentence every second. Prints the resident memory and the
// CPU time used over the measured period (default 60 s).
//
//   gps_window_bench [SECONDS]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/procstat.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/xvfb.h"

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Whether the process has `path` open.
bool holds(pid_t pid, const std::string& path) {
    std::error_code error;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code e;
        if (std::filesystem::read_symlink(fd.path(), e) == path) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    zentrav::test::Xvfb x;
    if (!x.ok()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    zentrav::test::TempDir dir;
    zentrav::test::Pty pty;
    zentrav::test::Process program(zentrav::test::builtProgram("zentrav"), {},
                                   {{"DISPLAY", x.name()}, {"QT_QPA_PLATFORM", "xcb"}, {"ZENTRAV_DIR", dir.path()},
                                    {"XDG_RUNTIME_DIR", dir.path()}, {"ZENTRAV_COM4", pty.path()}});
    if (!x.waitForWindow("Zentrav", 15000)) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    // Keys go to the window once it has the keyboard and shows the menu.
    const unsigned long window = x.findWindow("Zentrav");
    for (int i = 0; i < 200 && x.focusedWindow() != window; ++i) sleepMs(25);
    std::vector<char> menu;
    for (int i = 0; i < 100 && (menu.empty() || x.pixels(window) != menu); ++i, sleepMs(50)) menu = x.pixels(window);
    // The GPS screen opens inside the main window: "Lat,Lon" -> "Rumbo" -> "GPS", then the port list
    // -> "CONECTAR". The port held by the program shows that it connected.
    for (const char* key : {"Tab", "Tab", "Return"}) x.key(key);
    for (int i = 0; i < 100 && x.pixels(window) == menu; ++i) sleepMs(50);
    sleepMs(200);
    for (const char* key : {"Tab", "space"}) x.key(key);
    bool connected = false;
    for (int i = 0; i < 100 && !connected; ++i, sleepMs(50)) connected = holds(program.pid(), pty.path());
    if (!connected) {
        std::fprintf(stderr, "the GPS screen did not connect\n");
        return 1;
    }
    const std::string sentences =
        "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
        "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";
    auto feed = [&](int n) {
        for (int i = 0; i < n; ++i) {
            // Straight to the line: the program reads the bytes as they come.
            if (write(pty.master(), sentences.data(), sentences.size()) < 0) return;
            sleepMs(1000);
        }
    };
    feed(5);  // settle: connected and receiving
    if (!program.running()) {
        const auto r = program.wait(1000);
        std::fprintf(stderr, "the program ended (status %d): %s\n", r.status, r.err.c_str());
        return 1;
    }
    const long startTicks = zentrav::test::cpuTicks(program.pid());
    const auto start = std::chrono::steady_clock::now();
    feed(seconds);
    const long ticks = zentrav::test::cpuTicks(program.pid()) - startTicks;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpuPercent = 100.0 * static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK)) / elapsed;
    std::printf("GPS window receiving one fix a second for %.0f s: CPU %.2f%% of one core (%ld ticks), resident %.1f MB\n",
                elapsed, cpuPercent, ticks,
                static_cast<double>(zentrav::test::residentKb(program.pid())) / 1024);
    program.kill(9);
    return 0;
}
