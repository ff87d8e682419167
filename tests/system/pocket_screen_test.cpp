// SPDX-License-Identifier: GPL-3.0-or-later
// One pocket screen on a real X server, with a small window manager (openbox) and without one,
// used by keys as a hurried user does: the program shows one window, 240 x 320; the menu and every
// screen opened from it lie inside it (no other window appears); closing a screen gives the
// keyboard back to the control of the menu that opened it; the window manager's close and
// minimise go to the screen in front; a second start brings the window back with its top screen.
//
// What the window shows is compared pixel by pixel with what it showed before: the menu with the
// focus on the same button draws exactly the same pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/process.h"
#include "support/tempdir.h"
#include "support/xvfb.h"

namespace zentrav {
namespace {

constexpr int kStartMs = 15000;
constexpr int kSettleMs = 5000;

using Pixels = std::vector<char>;

class PocketScreenOnX11 : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start (tools/install-deps installs it)";
        if (GetParam()) {
            ASSERT_TRUE(x.startWindowManager()) << "openbox did not start";
        }
        // The pointer waits in a corner of the screen, off the window: a button under it would be
        // drawn hovered or not depending on when the pointer last moved.
        x.movePointer(799, 599);
        env = {{"DISPLAY", x.name()}, {"QT_QPA_PLATFORM", "xcb"}, {"ZENTRAV_DIR", dir.path()}, {"XDG_RUNTIME_DIR", dir.path()}};
        test::writeFile(dir.file("borra.me"), "marker");
        program = std::make_unique<test::Process>(test::builtProgram("zentrav"), std::vector<std::string>{}, env);
        ASSERT_TRUE(x.waitForWindow("Zentrav", kStartMs)) << "the main window";
        window = x.findWindow("Zentrav");
        ASSERT_TRUE(waitUntil([&] { return hasFocus(); })) << "the main window takes the keyboard";
        menu = settled();
    }

    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = kSettleMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    bool hasFocus() {
        const unsigned long focus = x.focusedWindow();
        return focus == window;
    }
    // The window's pixels once they stop changing.
    Pixels settled() {
        Pixels last = x.pixels(window);
        for (int same = 0; same < 5;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            Pixels now = x.pixels(window);
            same = now == last ? same + 1 : 0;
            last = std::move(now);
        }
        return last;
    }
    // Waits until the window shows `expected` (or, with `differ`, anything else).
    bool shows(const Pixels& expected, bool differ = false) {
        return waitUntil([&] { return (x.pixels(window) == expected) != differ; }) && (settled() == expected) != differ;
    }
    // Only the main window is shown: no screen of the program became a window of its own.
    void expectOneWindow(const char* when) {
        const std::vector<unsigned long> shown = x.shownWindows();
        ASSERT_EQ(shown.size(), 1u) << when;
        if (GetParam())
            EXPECT_EQ(shown[0], window) << when;
        else
            EXPECT_EQ(x.findWindow("Zentrav"), window) << when;
    }
    void endWithSalir() {
        // From "Lat,Lon" the up arrow leads to "SALIR".
        x.key("Up");
        x.key("Return");
        const test::ProcessResult end = program->wait(kStartMs);
        ASSERT_TRUE(end.exited) << end.err;
        EXPECT_EQ(end.status, 0);
        EXPECT_FALSE(std::ifstream(dir.file("borra.me")).good()) << "the orderly exit";
    }

    test::Xvfb x;
    test::TempDir dir;
    std::map<std::string, std::string> env;
    std::unique_ptr<test::Process> program;
    unsigned long window = 0;
    Pixels menu;
};

TEST_P(PocketScreenOnX11, ScreensOpenInsideTheWindowAndGiveTheFocusBack) {
    const test::Xvfb::Area area = x.area(window);
    EXPECT_EQ(area.width, 240);
    EXPECT_EQ(area.height, 320);
    expectOneWindow("the menu");

    // "Lat,Lon" by Enter: the calculator opens inside the window.
    x.key("Return");
    ASSERT_TRUE(shows(menu, true)) << "the calculator is drawn in the main window";
    expectOneWindow("the calculator");
    EXPECT_EQ(x.area(window), area) << "the window keeps its place and size";
    // A hurried user: a longitude west of 99 degrees, Tab by habit after each field.
    x.key("Tab");
    x.key("Tab");
    x.key("Tab");
    for (const char* k : {"minus", "1", "2", "2", "Tab", "2", "5", "Tab", "0", "Tab"}) x.key(k);
    const Pixels calculator = settled();
    EXPECT_NE(calculator, menu);

    // Escape closes it: the menu shows again exactly as it was, the focus on "Lat,Lon".
    x.key("Escape");
    EXPECT_TRUE(shows(menu)) << "the menu, the focus back on \"Lat,Lon\"";
    EXPECT_TRUE(hasFocus());

    // The About box by keys: five Tabs to its icon, Space, and a box inside the window.
    for (int i = 0; i < 5; ++i) x.key("Tab");
    const Pixels onAbout = settled();
    x.key("space");
    ASSERT_TRUE(shows(onAbout, true)) << "the About box";
    expectOneWindow("the About box");
    x.key("Escape");
    EXPECT_TRUE(shows(onAbout)) << "the focus back on the About icon";
    // Round to "Lat,Lon" (the battery icon, then the first button) and out through "SALIR".
    x.key("Tab");
    x.key("Tab");
    EXPECT_TRUE(shows(menu));
    endWithSalir();
}

TEST_P(PocketScreenOnX11, TheWindowManagersCloseAndMinimiseGoToTheScreenInFront) {
    // "GPS" is two Tabs away; it covers the window.
    x.key("Tab");
    x.key("Tab");
    const Pixels onGps = settled();
    x.key("Return");
    ASSERT_TRUE(shows(onGps, true)) << "the GPS screen";
    expectOneWindow("the GPS screen");

    // The close button of the window's frame closes the GPS screen, not the program.
    x.requestClose(window);
    EXPECT_TRUE(shows(onGps)) << "back on the menu, the focus on \"GPS\"";
    ASSERT_TRUE(program->running());

    // On the menu it asks "Terminar Aplicacion" (No preselected: Enter keeps the program).
    x.requestClose(window);
    ASSERT_TRUE(shows(onGps, true)) << "the question";
    expectOneWindow("the question");
    x.key("Return");
    EXPECT_TRUE(shows(onGps));
    ASSERT_TRUE(program->running());

    if (x.hasWindowManager()) {
        // A minimise brings the window back and asks the same question.
        x.iconify(window);
        ASSERT_TRUE(shows(onGps, true)) << "the question after a minimise";
        EXPECT_TRUE(waitUntil([&] { return x.mapped(window); })) << "the window comes back";
        x.key("Return");
        EXPECT_TRUE(shows(onGps));
    }

    // Sí (Tab from No) ends the program in order.
    x.requestClose(window);
    ASSERT_TRUE(shows(onGps, true));
    x.key("Tab");
    x.key("Return");
    const test::ProcessResult end = program->wait(kStartMs);
    ASSERT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.status, 0);
    EXPECT_FALSE(std::ifstream(dir.file("borra.me")).good());
}

TEST_P(PocketScreenOnX11, ASecondStartBringsBackTheWindowWithItsTopScreen) {
    x.key("Tab");
    x.key("Tab");
    const Pixels onGps = settled();
    x.key("Return");
    ASSERT_TRUE(shows(onGps, true));
    const Pixels gps = settled();

    const test::ProcessResult second = test::run(test::builtProgram("zentrav"), {}, env, {}, kStartMs);
    ASSERT_TRUE(second.exited);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out + second.err, "");
    expectOneWindow("after the second start");
    EXPECT_TRUE(waitUntil([&] { return hasFocus(); }));
    EXPECT_EQ(settled(), gps) << "the GPS screen still in front, reachable";

    // The keys go to the GPS screen: its port list takes the Down arrow.
    x.key("Down");
    EXPECT_TRUE(shows(gps, true)) << "COM5 chosen";
    x.requestClose(window);
    EXPECT_TRUE(shows(onGps)) << "the menu, the focus on \"GPS\"";
    x.key("Tab", "Shift_L");
    x.key("Tab", "Shift_L");
    EXPECT_TRUE(shows(menu));
    endWithSalir();
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWindowManager, PocketScreenOnX11, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "openbox" : "bare"; });

}  // namespace
}  // namespace zentrav
