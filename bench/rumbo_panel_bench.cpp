// SPDX-License-Identifier: GPL-3.0-or-later
// The panel "RUMBO" over the GPS screen, on the offscreen platform: what one fix costs it, medians
// of many. A receiver drives east at 12 knots out of Madrid toward the edge of its square (a fix a
// second, as a receiver sends them), the panel showing the path to JN11CK:
//
//   refresh, new figures        the figures of a fix that moved (the geodesic and the great
//                               ellipse to the target, the locator, the edge ahead), the labels
//                               that changed written, and their repaint
//   refresh, nothing changed    the same fix again (a second refresh of one fix)
//   new square watch            the screen's check for a new square, per fix
//   map drawn again             what a move of 50 km or another target costs, once
//
//   rumbo_panel_bench [RUNS]    (default 200)
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gps/nmea.h"
#include "gps/squares.h"
#include "gps/tgps.h"
#include "kit/screen.h"
#include "kit/settings.h"
#include "kit/units.h"
#include "map/pathmap.h"
#include "screens/rumbopanel.h"
#include "support/paints.h"
#include "timing.h"

namespace {

using namespace zentrav;

// Second n of the drive: 6.17 m a second due east from Madrid.
std::string fixAt(int n) {
    constexpr double kLon = -3.7038;  // from 40.4168 N, the latitude of the sentences
    constexpr double kMetresPerSecond = 12 * 1852.0 / 3600;
    constexpr double kMetresPerDegreeEast = 111320 * 0.76146;
    const double lon = kLon + n * kMetresPerSecond / kMetresPerDegreeEast;
    const double a = -lon;
    char sentence[160];
    std::snprintf(sentence, sizeof sentence, "GPGGA,%02d%02d%02d,4025.0080,N,%03d%07.4f,W,1,08,0.9,667.0,M,51.2,M,,",
                  12 + n / 3600, n / 60 % 60, n % 60, static_cast<int>(a), (a - static_cast<int>(a)) * 60);
    std::string out = nmeaSentence(sentence);
    std::snprintf(sentence, sizeof sentence, "GPRMC,%02d%02d%02d,A,4025.0080,N,%03d%07.4f,W,012.0,090.0,150526,,",
                  12 + n / 3600, n / 60 % 60, n % 60, static_cast<int>(a), (a - static_cast<int>(a)) * 60);
    return out + nmeaSentence(sentence);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The target is typed, not read from the user's settings file.
    qputenv("XDG_CONFIG_HOME", "/nonexistent/zentrav-bench");
    QApplication app(argc, argv);
    QWidget pocket;
    pocket.resize(kScreenWidthPx, kScreenHeightPx);
    pocket.show();
    // Only a window on the screen paints.
    while (!pocket.windowHandle() || !pocket.windowHandle()->isExposed()) QApplication::processEvents();
    kitSettings().screen = &pocket;

    ManualTimers timers;
    PollPortWaiter waiter;
    RecordingMessages messages;
    RecordingCursors cursors;
    TGps gps(GpsPlatform{timers, waiter, messages, cursors});
    std::vector<std::string> fixes;
    for (int n = 0; n < 2 * runs + 2; ++n) fixes.push_back(fixAt(n));

    gps.receive(fixes[0]);
    auto* panel = new RumboPanel(&pocket);
    panel->open(gps, false);
    QApplication::processEvents();

    test::Paints paints;  // of the panel's controls
    for (QWidget* child : panel->findChildren<QWidget*>()) child->installEventFilter(&paints);
    // Every fix moves the station 6 m: the figures change (the distances to 0.1 km and the edge to
    // 0.01 km at least every other fix), and the changed labels are repainted.
    int fix = 1;
    const Timing moved = medianMs(
        runs, [&](int) { gps.receive(fixes[fix++]); },
        [&](int) {
            panel->refresh(gps, false);
            QApplication::processEvents();
        });
    const int changes = panel->changes();
    const int paintsMoved = paints.count;
    const Timing same = medianMs(
        runs, [](int) {},
        [&](int) {
            panel->refresh(gps, false);
            QApplication::processEvents();
        });
    if (panel->changes() != changes) std::fprintf(stderr, "the same fix changed the panel\n");
    SquareWatch watch;
    const Timing squares = medianMs(
        runs, [&](int) { gps.receive(fixes[fix++]); }, [&](int) { watch.feed(gps); });
    // A move of 50 km or another target draws the map again: the panel's 182 pixels.
    PathMapOptions options;
    options.size = 182;
    const MapPlace here{{gps.nLat, gps.nLong}, "IN80DK"}, target{{41.4375, 2.2083333}, "JN11CK"};
    const Timing map = medianMs(
        std::max(1, runs / 20), [](int) {}, [&](int) { drawPathMap(here, {target}, options); });

    std::printf("RUMBO panel, one fix (medians of %d runs)             wall us    CPU us\n", runs);
    std::printf("  refresh, new figures, repainted                  %9.1f %9.1f\n", moved.wallMs * 1e3, moved.cpuMs * 1e3);
    std::printf("  refresh, nothing changed                         %9.1f %9.1f\n", same.wallMs * 1e3, same.cpuMs * 1e3);
    std::printf("  new square watch                                 %9.1f %9.1f\n", squares.wallMs * 1e3, squares.cpuMs * 1e3);
    std::printf("  map drawn again (50 km moved, another target)    %9.0f %9.0f\n", map.wallMs * 1e3, map.cpuMs * 1e3);
    std::printf("figures changed at %d of %d fixes, %d controls painted; nothing painted for the same fix: %s; map drawn %d "
                "time(s)\n",
                changes - 1, runs, paintsMoved, paints.count == paintsMoved ? "yes" : "no", panel->mapDrawings());
    delete panel;
    kitSettings().screen = nullptr;
    return 0;
}
