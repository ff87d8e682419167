// SPDX-License-Identifier: GPL-3.0-or-later
// The map panel of the distance screen ("MAPA"): on the offscreen platform, the time to make the
// drawing of the whole earth at the panel's 238 pixels, to paint it the first time, and to redraw
// it (what an expose of the panel costs), medians of many; then the resident memory of the real
// program under a private Xvfb with the distance screen open and with the map panel open over it.
//
//   map_panel_bench [RUNS]      (default 50)
#include <QApplication>
#include <QElapsedTimer>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "kit/dialog.h"
#include "map/pathmap.h"
#include "screens/mapa.h"
#include "support/procstat.h"
#include "support/process.h"
#include "support/tempdir.h"
#include "support/xvfb.h"
#include "timing.h"

namespace {

using namespace zentrav;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The program's resident memory with the distance screen open, then with its map panel open: the
// settings file holds the two locators, so the screen opens with them; Alt+M presses "MAPA".
int residentMemory() {
    test::Xvfb x;
    if (!x.ok()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() + "conf/zentrav");
    test::writeFile(dir.path() + "conf/zentrav/zentrav.conf", "[distance]\nlocator1=JM19\nlocator2=PM95\n");
    test::Process program(test::builtProgram("zentrav"), {},
                          {{"DISPLAY", x.name()}, {"QT_QPA_PLATFORM", "xcb"}, {"ZENTRAV_DIR", dir.path()},
                           {"XDG_RUNTIME_DIR", dir.path()}, {"XDG_CONFIG_HOME", dir.path() + "conf"}});
    if (!x.waitForWindow("Zentrav", 15000)) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    const unsigned long window = x.findWindow("Zentrav");
    for (int i = 0; i < 200 && x.focusedWindow() != window; ++i) sleepMs(25);
    // Each step waits for the window to change and then to stay as it is.
    std::vector<char> shown;
    const auto settle = [&] {
        std::vector<char> before = shown;
        for (int i = 0; i < 100 && x.pixels(window) == before; ++i) sleepMs(50);
        for (int i = 0; i < 100; ++i, sleepMs(100)) {
            std::vector<char> now = x.pixels(window);
            if (now == shown) break;
            shown = std::move(now);
        }
    };
    settle();  // the menu
    for (const char* key : {"Tab", "Return"}) x.key(key);  // "Lat,Lon" -> "Rumbo", opened
    settle();
    const long screenKb = test::residentKb(program.pid());
    x.key("m", "Alt_L");  // "MAPA"
    settle();
    const long mapKb = test::residentKb(program.pid());
    if (!program.running()) {
        std::fprintf(stderr, "the program ended\n");
        return 1;
    }
    std::printf("resident memory of the program: distance screen open %.1f MB, map panel open %.1f MB\n",
                screenKb / 1024.0, mapKb / 1024.0);
    program.kill(9);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const MapPlace from = *locatorPlace("JM19"), to = *locatorPlace("PM95");
    PathMapOptions options;
    options.size = 238;

    const Timing make = medianMs(runs, [&] { drawPathMap(from, {to}, options); });
    std::unique_ptr<Dialog> box = mapBox(from, {to});
    box->show();
    auto* view = box->findChild<DrawingView*>();
    const Drawing drawing = view->drawing();
    // grab() runs the control's paint event into a picture, as an expose does on the screen.
    const Timing firstPaint = medianMs(runs, [&] {
        view->setDrawing(drawing);  // drops the painted picture
        view->grab();
    });
    const Timing redraw = medianMs(runs, [&] { view->grab(); });
    const Timing opening = medianMs(std::max(1, runs / 5), [&] {
        std::unique_ptr<Dialog> b = mapBox(from, {to});
        b->show();
        b->findChild<DrawingView*>()->grab();
    });
    std::printf("map panel, 238 x 238 pixels (medians of %d runs)    wall ms    CPU ms\n", runs);
    std::printf("  drawing made                                  %9.2f %9.2f\n", make.wallMs, make.cpuMs);
    std::printf("  first paint                                   %9.2f %9.2f\n", firstPaint.wallMs, firstPaint.cpuMs);
    std::printf("  redraw                                        %9.2f %9.2f\n", redraw.wallMs, redraw.cpuMs);
    std::printf("  panel made, shown and painted                 %9.2f %9.2f\n", opening.wallMs, opening.cpuMs);
    box.reset();
    return residentMemory();
}
