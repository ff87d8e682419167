// SPDX-License-Identifier: GPL-3.0-or-later
// The age of the position on the GPS screen with a fast, chatty receiver: a pseudo-terminal plays a
// receiver at 115200 baud that sends GGA, RMC, GSA and four GSV sentences ten times a second. The
// screen (offscreen platform, real widgets, the receiver's real timers) is connected to it; every
// 5 ms the bench reads the latitude field, whose minutes number the fixes, and takes the age of
// the fix shown: now less the moment its GGA sentence had been written to the line.
//
//   gps_age_bench [SECONDS]     (default 60)
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "gps/nmea.h"
#include "gps/tgps.h"
#include "kit/maskededit.h"
#include "kit/window.h"
#include "screens/gps.h"
#include "support/pty.h"

namespace {

using namespace zentrav;
using Clock = std::chrono::steady_clock;

constexpr int kBaud = 115200;
constexpr int kBitsPerByte = 10;
constexpr int kFixesPerSecond = 10;
constexpr int kSampleMs = 5;

// Fix k: its latitude minutes are 07.0000 + k/10000, so the field "Lat." tells which fix it shows.
std::string fixSentences(int k) {
    char lat[32], time[16];
    std::snprintf(lat, sizeof lat, "4807.%04d", k % 10000);
    std::snprintf(time, sizeof time, "12%02d%02d.%02d", k / 600 % 60, k / 10 % 60, k % 10 * 10);
    const std::string t(time);
    return nmeaSentence("GNGGA," + t + "," + lat + ",N,01131.000,E,1,12,0.9,545.4,M,46.9,M,,") +
           nmeaSentence("GNRMC," + t + ",A," + lat + ",N,01131.000,E,022.4,084.4,230394,003.1,W,A") +
           nmeaSentence("GNGSA,A,3,03,04,06,13,17,19,22,24,,,,,1.6,0.9,1.3") +
           nmeaSentence("GPGSV,4,1,13,03,03,111,30,04,15,270,41,06,01,010,22,13,06,292,35") +
           nmeaSentence("GPGSV,4,2,13,17,45,080,44,19,33,150,40,22,60,200,47,24,12,320,33") +
           nmeaSentence("GLGSV,4,3,13,65,20,045,30,66,55,110,42,72,14,300,28,81,40,250,39") +
           nmeaSentence("GLGSV,4,4,13,82,10,190,25");
}

// When each fix's GGA had been written to the line.
struct Sent {
    std::mutex lock;
    std::vector<Clock::time_point> at;
};

void receiver(int master, int seconds, Sent& sent, const std::atomic<bool>& stop) {
    const auto start = Clock::now();
    for (int k = 0; k < seconds * kFixesPerSecond && !stop; ++k) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(k * 1000 / kFixesPerSecond));
        const std::string bytes = fixSentences(k);
        const std::size_t gga = bytes.find('\n') + 1;
        // Paced as the line carries them, in slices of about a millisecond.
        const auto begin = Clock::now();
        constexpr std::size_t kSlice = kBaud / kBitsPerByte / 1000;
        for (std::size_t at = 0; at < bytes.size(); at += kSlice) {
            const std::string part = bytes.substr(at, kSlice);
            if (::write(master, part.data(), part.size()) < 0) return;
            if (at < gga && at + part.size() >= gga) {
                std::lock_guard<std::mutex> g(sent.lock);
                sent.at.push_back(Clock::now());
            }
            std::this_thread::sleep_until(
                begin + std::chrono::microseconds(static_cast<long long>(at + part.size()) * kBitsPerByte * 1000000 / kBaud));
        }
    }
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;

    test::Pty pty;
    setenv("ZENTRAV_COM4", (pty.path() + "@115200").c_str(), 1);
    auto& screen = *new GpsScreen;  // its window owns it
    screen.window().showWindow();
    for (QPushButton* b : screen.window().findChildren<QPushButton*>())
        if (b->text() == QLatin1String("CONECTAR")) b->click();
    MaskedEdit* latitude = nullptr;
    for (MaskedEdit* f : screen.window().findChildren<MaskedEdit*>())
        if (f->accessibleName() == QLatin1String("Lat.")) latitude = f;
    if (!latitude || !screen.receiver().Connect()) {
        std::fprintf(stderr, "gps_age_bench: the screen did not connect to %s\n", pty.path().c_str());
        return 1;
    }

    Sent sent;
    std::atomic<bool> stop{false};
    std::thread line(receiver, pty.master(), seconds, std::ref(sent), std::cref(stop));
    std::vector<double> ages;
    std::vector<bool> shown;
    QTimer sample;
    sample.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sample, &QTimer::timeout, [&] {
        const std::string text = latitude->text().toStdString();
        if (text.size() != 9) return;  // nothing shown yet
        const int k = std::atoi(text.c_str() + 5);
        std::lock_guard<std::mutex> g(sent.lock);
        if (k >= static_cast<int>(sent.at.size())) return;
        ages.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent.at[static_cast<std::size_t>(k)]).count());
        if (shown.size() <= static_cast<std::size_t>(k)) shown.resize(static_cast<std::size_t>(k) + 1);
        shown[static_cast<std::size_t>(k)] = true;
    });
    sample.start(kSampleMs);
    QTimer::singleShot(seconds * 1000 + 500, [] { QApplication::quit(); });
    QApplication::exec();
    stop = true;
    line.join();

    const double fixes = static_cast<double>(sent.at.size());
    const double seen = static_cast<double>(std::count(shown.begin(), shown.end(), true));
    std::printf("position age on the GPS screen, receiver at %d baud, %d fixes a second (7 sentences each), %d s\n",
                kBaud, kFixesPerSecond, seconds);
    std::printf("  median %.1f ms   99th pct %.1f ms   max %.1f ms   fixes seen %.0f of %.0f (sampled every %d ms)\n",
                percentile(ages, 0.5), percentile(ages, 0.99), percentile(ages, 1.0), seen, fixes, kSampleMs);
    std::printf("  target: never more than one tick interval plus 100 ms (%d ms)\n", kGpsTickMs + 100);
    return 0;
}
