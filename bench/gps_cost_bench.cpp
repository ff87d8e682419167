// SPDX-License-Identifier: GPL-3.0-or-later
// What the GPS screen costs while it receives a fix a second, beside the gpsd clients people use
// (xgps and cgps) fed the same fixes in the same run: the real program under a private Xvfb reading
// one pseudo-terminal, a private gpsd reading another, and each second the same whole second of a
// receiver of today written to both (GGA, GSA, three GSV, RMC, VTG). For each: the share of one
// core used, the wake-ups a second (context switches of all its threads, each a return from a
// wait), and the resident memory. The program is measured with its sky panel ("CIELO") closed,
// then open.
//
//   gps_cost_bench [SECONDS]     (default 60 for each phase)
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gps/nmea.h"
#include "support/procstat.h"
#include "support/net.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/xvfb.h"
#include "terminal_client.h"

namespace {

using namespace zentrav;
using Clock = std::chrono::steady_clock;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Context switches of every thread of a process: each is a thread giving up the processor, most
// of them a wait that a wake-up ended.
long switches(pid_t pid) {
    long total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return 0;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream status(tasks + "/" + e->d_name + "/status");
        std::string key;
        while (status >> key) {
            long n = 0;
            if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
                status >> n;
                total += n;
            } else {
                status.ignore(1 << 16, '\n');
            }
        }
    }
    closedir(dir);
    return total;
}

// A whole second of a receiver of today, fix k.
std::string second(int k) {
    char time[16], lat[32];
    std::snprintf(time, sizeof time, "12%02d%02d", k / 60 % 60, k % 60);
    std::snprintf(lat, sizeof lat, "4807.%03d", k % 1000);
    const std::string t(time);
    return nmeaSentence("GPGGA," + t + "," + lat + ",N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
           nmeaSentence("GPGSA,A,3,02,05,12,13,15,18,24,25,,,,,1.6,0.9,1.3") +
           nmeaSentence("GPGSV,3,1,10,02,62,041,44,05,48,290,41,12,35,120,38,13,22,198,33") +
           nmeaSentence("GPGSV,3,2,10,15,71,260,46,18,15,330,29,24,40,075,40,25,28,160,36") +
           nmeaSentence("GPGSV,3,3,10,29,08,012,,31,05,222,") +
           nmeaSentence("GPRMC," + t + ",A," + lat + ",N,01131.000,E,012.0,045.0,141226,,") +
           nmeaSentence("GPVTG,045.0,T,,M,012.0,N,022.2,K,A");
}

// cgps in a terminal of the bench's own, its output drained as it draws (a terminal that is not
// read would stop it).
class DrainedTerminal {
public:
    DrainedTerminal(const std::string& program, const std::vector<std::string>& args) : client_(program, args) {
        drain_ = std::thread([this] {
            while (!stop_)
                if (!client_.drew()) sleepMs(20);
        });
    }
    ~DrainedTerminal() {
        stop_ = true;
        drain_.join();
    }
    pid_t pid() const { return client_.pid(); }

private:
    TerminalClient client_;
    std::atomic<bool> stop_{false};
    std::thread drain_;
};

struct Usage {
    double cpuPercent, wakeups;
};

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    test::Xvfb x("1920x1200x24");
    if (!x.ok()) {
        std::fprintf(stderr, "gps_cost_bench: Xvfb did not start\n");
        return 1;
    }
    test::TempDir dir;
    test::Pty ours, theirs;
    const int port = test::freePort();
    test::Process gpsd("/usr/sbin/gpsd", {"-N", "-n", "-b", "-S", std::to_string(port), "-F", dir.file("gpsd.sock"),
                                          theirs.path()});
    for (int i = 0; i < 100 && !test::listening(port); ++i) sleepMs(100);
    const std::string server = "127.0.0.1:" + std::to_string(port);
    test::Process program(test::builtProgram("zentrav"), {},
                          {{"DISPLAY", x.name()}, {"QT_QPA_PLATFORM", "xcb"}, {"ZENTRAV_DIR", dir.path()},
                           {"XDG_RUNTIME_DIR", dir.path()}, {"XDG_CONFIG_HOME", dir.path()}, {"ZENTRAV_COM4", ours.path()}});
    if (!x.waitForWindow("Zentrav", 15000)) {
        std::fprintf(stderr, "gps_cost_bench: the program did not start\n");
        return 1;
    }
    const unsigned long window = x.findWindow("Zentrav");
    for (int i = 0; i < 200 && x.focusedWindow() != window; ++i) sleepMs(25);
    sleepMs(500);
    for (const char* key : {"Tab", "Tab", "Return"}) x.key(key);  // "Lat,Lon" -> "Rumbo" -> "GPS"
    sleepMs(500);
    for (const char* key : {"Tab", "space"}) x.key(key);  // the port list -> "CONECTAR"
    test::Process xgps("/usr/bin/xgps", {server}, {{"DISPLAY", x.name()}, {"XDG_RUNTIME_DIR", dir.path()}});
    DrainedTerminal cgps("/usr/bin/cgps", {server});

    int k = 0;
    auto feed = [&](int n) {
        for (int i = 0; i < n; ++i, ++k) {
            const std::string bytes = second(k);
            if (write(ours.master(), bytes.data(), bytes.size()) < 0 || write(theirs.master(), bytes.data(), bytes.size()) < 0)
                return;
            sleepMs(1000);
        }
    };
    auto measure = [&](const std::vector<pid_t>& pids) {
        std::vector<long> cpu0, sw0;
        for (pid_t p : pids) {
            cpu0.push_back(test::cpuTicks(p));
            sw0.push_back(switches(p));
        }
        const auto start = Clock::now();
        feed(seconds);
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        std::vector<Usage> usage;
        for (std::size_t i = 0; i < pids.size(); ++i)
            usage.push_back({100.0 * static_cast<double>(test::cpuTicks(pids[i]) - cpu0[i]) / static_cast<double>(sysconf(_SC_CLK_TCK)) / elapsed,
                             static_cast<double>(switches(pids[i]) - sw0[i]) / elapsed});
        return usage;
    };
    feed(8);  // connected, receiving, the clients drawing
    if (!program.running()) {
        std::fprintf(stderr, "gps_cost_bench: the program ended\n");
        return 1;
    }
    const std::vector<Usage> closed = measure({program.pid(), xgps.pid(), cgps.pid()});
    const double closedMb = static_cast<double>(test::residentKb(program.pid())) / 1024;

    // "CIELO" with the pointer: the GPS screen covers the main window.
    const test::Xvfb::Area area = x.area(window);
    Display* d = x.display();
    XTestFakeMotionEvent(d, -1, area.x + 182, area.y + 192, 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    XFlush(d);
    x.movePointer(1900, 1180);
    feed(3);
    const std::vector<Usage> open = measure({program.pid()});
    const double openMb = static_cast<double>(test::residentKb(program.pid())) / 1024;

    std::printf("a fix a second for %d s each                 CPU %%   wake-ups/s   resident MB\n", seconds);
    std::printf("zentrav, GPS screen                        %6.2f %10.1f %12.1f\n", closed[0].cpuPercent, closed[0].wakeups, closedMb);
    std::printf("zentrav, GPS screen and CIELO              %6.2f %10.1f %12.1f\n", open[0].cpuPercent, open[0].wakeups, openMb);
    std::printf("xgps                                       %6.2f %10.1f\n", closed[1].cpuPercent, closed[1].wakeups);
    std::printf("cgps                                       %6.2f %10.1f\n", closed[2].cpuPercent, closed[2].wakeups);
    program.kill(9);
    return 0;
}
