// SPDX-License-Identifier: GPL-3.0-or-later
// What a peer that sends faster than any receiver reads does to the receiver: a TCP peer on the
// loopback floods junk (with a good fix now and then) at full speed for SECONDS.
//
//   1. zentrav-cli watch reading the flood: its largest resident memory and the ticks it completed
//      (one every 2.5 s is on time);
//   2. the GPS screen (Qt's offscreen platform, its real timers) reading the flood: its process's
//      growth of resident memory, the ticks completed, and the longest stall of the event loop (a
//      5 ms heartbeat timer: the longest gap between two of its beats, less 5 ms);
//   3. zentrav-cli nmea --lines over 200 MB without a line end: time and largest memory.
//
//   flood_bench [SECONDS]     (default 60)
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "gps/nmea.h"
#include "gps/tgps.h"
#include "kit/window.h"
#include "screens/gps.h"
#include "support/procstat.h"
#include "support/process.h"
#include "support/tempdir.h"

namespace {

using namespace zentrav;
using Clock = std::chrono::steady_clock;

// A peer on the loopback that floods whoever connects until stopped.
class Flood {
public:
    Flood() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener_, 4);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
        block_.assign(1 << 16, '\0');
        unsigned seed = 5;
        for (char& c : block_) {
            seed = seed * 1103515245u + 12345u;
            c = static_cast<char>(seed >> 16);
        }
        block_ += "\r\n" + nmeaSentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
                  nmeaSentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
        thread_ = std::thread([this] { serve(); });
    }
    ~Flood() {
        stop_ = true;
        thread_.join();
        close(listener_);
    }
    int port() const { return port_; }
    std::size_t sent() const { return sent_; }

private:
    void serve() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            while (!stop_) {
                const ssize_t n = send(client, block_.data(), block_.size(), MSG_NOSIGNAL);
                if (n <= 0) break;
                sent_ += static_cast<std::size_t>(n);
            }
            close(client);
        }
    }
    int listener_ = -1;
    int port_ = 0;
    std::string block_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> sent_{0};
    std::thread thread_;
};

void watchUnderFlood(int seconds) {
    Flood flood;
    test::Process watch(test::builtProgram("zentrav-cli"), {"watch", "COM4"},
                        {{"ZENTRAV_COM4", "tcp://127.0.0.1:" + std::to_string(flood.port())}});
    long peak = 0;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end && watch.running()) {
        peak = std::max(peak, test::peakResidentKb(watch.pid()));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    peak = std::max(peak, test::peakResidentKb(watch.pid()));
    const auto stopAt = Clock::now();
    watch.kill(SIGINT);
    const test::ProcessResult r = watch.wait(10000);
    const double stopMs = std::chrono::duration<double, std::milli>(Clock::now() - stopAt).count();
    const long ticks = std::count(r.out.begin(), r.out.end(), '\n');
    std::printf("watch, %d s of flood (%.0f MB sent): largest resident %.1f MB, %ld ticks of %d due, Ctrl-C ended it in %.0f ms\n",
                seconds, static_cast<double>(flood.sent()) / 1e6, static_cast<double>(peak) / 1024, ticks,
                seconds * 1000 / (kGpsTickMs + 1000), stopMs);
}

void screenUnderFlood(int seconds) {
    Flood flood;
    setenv("ZENTRAV_COM4", ("tcp://127.0.0.1:" + std::to_string(flood.port())).c_str(), 1);
    const long before = test::residentKb(getpid());
    GPS();
    Window* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == "Zentrav GPS" && w->isVisible()) window = qobject_cast<Window*>(w);
    GpsScreen* screen = window->findChild<GpsScreen*>();
    for (auto* b : window->findChildren<QPushButton*>())
        if (b->text() == "CONECTAR") b->click();
    // The heartbeat: how long the event loop was away at worst.
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    auto last = Clock::now();
    double longest = 0;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count() - 5);
        last = now;
    });
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    // The first seconds connect; the measure begins with the flood.
    while (flood.sent() == 0 && Clock::now() < end) QApplication::processEvents(QEventLoop::AllEvents, 10);
    const int ticksBefore = screen->receiver().readsClosed();
    const auto start = Clock::now();
    last = start;
    beat.start(5);
    while (Clock::now() < end) QApplication::processEvents(QEventLoop::AllEvents, 50);
    beat.stop();
    const int ticks = screen->receiver().readsClosed() - ticksBefore;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const long grown = test::residentKb(getpid()) - before;
    const long peak = test::peakResidentKb(getpid());
    // Escape closes the screen: how long that takes under the flood.
    const auto escapeAt = Clock::now();
    window->close();
    QApplication::processEvents();
    const double closeMs = std::chrono::duration<double, std::milli>(Clock::now() - escapeAt).count();
    std::printf("GPS screen, %.0f s of flood (%.0f MB sent): resident grew %.1f MB (largest %.1f MB), %d ticks of %.0f due, "
                "longest stall of the event loop %.1f ms, closed in %.1f ms\n",
                elapsed, static_cast<double>(flood.sent()) / 1e6, static_cast<double>(grown) / 1024,
                static_cast<double>(peak) / 1024, ticks, elapsed * 1000 / (kGpsTickMs + 1000), longest, closeMs);
}

void nmeaOverLongLine() {
    constexpr std::size_t kBytes = 200u << 20;
    int in[2];
    if (pipe(in) != 0) return;
    const std::string program = test::builtProgram("zentrav-cli");
    const pid_t child = fork();
    if (child == 0) {
        dup2(in[0], 0);
        close(in[0]);
        close(in[1]);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(program.c_str(), program.c_str(), "nmea", "--lines", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    const auto start = Clock::now();
    const std::string block(1 << 16, '\0');
    for (std::size_t sent = 0; sent < kBytes; sent += block.size())
        if (write(in[1], block.data(), block.size()) < 0) break;
    close(in[1]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("nmea --lines over 200 MB of NUL bytes without a line end: %.2f s, largest resident %.1f MB, exit %d\n",
                seconds, static_cast<double>(usage.ru_maxrss) / 1024, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    test::TempDir dir;
    setenv("ZENTRAV_DIR", dir.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    watchUnderFlood(seconds);
    screenUnderFlood(seconds);
    nmeaOverLongLine();
    return 0;
}
