// SPDX-License-Identifier: GPL-3.0-or-later
// CONECTAR to the first fix on screen with the automatic choice of COM4 (nothing set anywhere): a
// simulated receiver (zentrav-cli gps-sim --baud N, which gives nothing clean until its reader
// has set the line to N) under a stable name in a device folder of the bench's own, at 4800,
// 9600, 38400 and 115200 baud; and gpsd (gpsfake) serving a recorded receiver. Every run starts
// with an empty settings folder, so the speed is found anew each time. The GPS screen runs on
// Qt's offscreen platform with its real timers; the time runs from the click on CONECTAR to the
// moment the time field shows the fix.
//
//   gps_connect_bench [RUNS]     (default 10 for each case)
#include <QApplication>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "gps/nmea.h"
#include "kit/maskededit.h"
#include "kit/window.h"
#include "screens/gps.h"
#include "support/net.h"
#include "support/process.h"
#include "support/tempdir.h"

namespace {

using namespace zentrav;
using Clock = std::chrono::steady_clock;

constexpr int kGiveUpMs = 30000;

bool waitFor(const std::function<bool()>& condition, int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!condition()) {
        if (Clock::now() > end) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// One run: the GPS screen opened, CONECTAR clicked, the time until the fix's time is shown.
double connectOnce() {
    GPS();
    Window* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == "Zentrav GPS" && w->isVisible()) window = qobject_cast<Window*>(w);
    if (!window) return -1;
    QPushButton* conectar = nullptr;
    for (auto* b : window->findChildren<QPushButton*>())
        if (b->text() == "CONECTAR") conectar = b;
    auto timeShown = [&] {
        int n = 0;
        for (QWidget* c : window->form().controls())
            if (auto* f = qobject_cast<MaskedEdit*>(c); f && ++n == 2) return !f->text().isEmpty();
        return false;
    };
    const auto start = Clock::now();
    conectar->click();
    const bool shown = waitFor(timeShown, kGiveUpMs);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    window->close();
    QApplication::processEvents();
    return shown ? seconds : -1;
}

struct Figures {
    double median, largest;
    int failed;
};

Figures summarise(std::vector<double> times) {
    int failed = 0;
    std::vector<double> ok;
    for (const double t : times) (t < 0 ? ++failed : (ok.push_back(t), 0));
    std::sort(ok.begin(), ok.end());
    if (ok.empty()) return {-1, -1, failed};
    return {ok[ok.size() / 2], ok.back(), failed};
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    unsetenv("ZENTRAV_COM4");
    test::TempDir work;
    setenv("ZENTRAV_DIR", work.path().c_str(), 1);
    std::printf("%-10s %8s %8s %6s\n", "receiver", "median s", "max s", "failed");

    for (const int baud : {4800, 9600, 38400, 115200}) {
        test::TempDir dev;
        mkdir(dev.file("serial").c_str(), 0755);
        mkdir(dev.file("serial/by-id").c_str(), 0755);
        const std::string link = dev.file("serial/by-id/usb-Simulated_GNSS_receiver-if00");
        test::Process sim(test::builtProgram("zentrav-cli"), {"gps-sim", "--baud", std::to_string(baud), "--link", link});
        for (int i = 0; i < 500; ++i) {
            struct stat st {};
            if (lstat(link.c_str(), &st) == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        setenv("ZENTRAV_DEVICES", dev.path().substr(0, dev.path().size() - 1).c_str(), 1);
        setenv("ZENTRAV_GPSD", "127.0.0.1:9", 1);
        std::vector<double> times;
        for (int r = 0; r < runs; ++r) {
            test::TempDir config;  // nothing remembered: the speed is found anew
            setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
            times.push_back(connectOnce());
        }
        const Figures f = summarise(times);
        std::printf("%-10s %8.2f %8.2f %6d\n", (std::to_string(baud) + " bd").c_str(), f.median, f.largest, f.failed);
        std::fflush(stdout);
        sim.kill(SIGTERM);
        sim.wait(5000);
    }

    // gpsd, serving a receiver that sends a fix a second (GGA and RMC half a second apart).
    test::TempDir dir;
    std::string log;
    for (int s = 0; s < 600; ++s) {
        char time[16];
        std::snprintf(time, sizeof time, "12%02d%02d", s / 60, s % 60);
        log += nmeaSentence("GNGGA," + std::string(time) + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
        log += nmeaSentence("GNRMC," + std::string(time) + ",A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
    }
    test::writeFile(dir.file("receiver.nmea"), log);
    const int port = test::freePort();
    test::Process gpsfake("/usr/bin/gpsfake", {"-q", "-p", "-c", "0.5", "-P", std::to_string(port), dir.file("receiver.nmea")},
                          {{"TMPDIR", dir.path()}});
    std::this_thread::sleep_for(std::chrono::seconds(3));  // gpsd up and serving its device
    test::TempDir noDevices;
    setenv("ZENTRAV_DEVICES", noDevices.path().c_str(), 1);
    setenv("ZENTRAV_GPSD", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        test::TempDir config;
        setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        times.push_back(connectOnce());
    }
    const Figures f = summarise(times);
    std::printf("%-10s %8.2f %8.2f %6d\n", "gpsd", f.median, f.largest, f.failed);
    gpsfake.kill(SIGTERM);
    gpsfake.wait(10000);
    return 0;
}
