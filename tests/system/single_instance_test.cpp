// SPDX-License-Identifier: GPL-3.0-or-later
// One copy at a time, on a real X server: a second start raises the first copy's window and ends
// silently; any top-level window titled exactly "Zentrav" counts; "SALIR" ends the program in order.
// And without a display (the offscreen platform) through the per-user socket every copy holds.
#include <gtest/gtest.h>

#include <fstream>

#include <signal.h>

#include <chrono>
#include <thread>

#include "platform/folder.h"
#include "platform/instance.h"
#include "support/process.h"
#include "support/pty.h"
#include "support/tempdir.h"
#include "support/xvfb.h"

namespace zentrav {
namespace {

constexpr int kStartMs = 15000;

class SingleInstance : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.ok()) << "Xvfb did not start (tools/install-deps installs it)";
        env = {{"DISPLAY", x.name()}, {"QT_QPA_PLATFORM", "xcb"}, {"ZENTRAV_DIR", dir.path()},
               {"XDG_RUNTIME_DIR", dir.path()}};
    }
    test::Xvfb x;
    test::TempDir dir;
    std::map<std::string, std::string> env;
};

TEST_F(SingleInstance, SecondStartRaisesTheFirstAndEndsSilently) {
    test::Process first(test::builtProgram("zentrav"), {}, env);
    ASSERT_TRUE(x.waitForWindow("Zentrav", kStartMs)) << "the first copy shows its main window";
    test::writeFile(dir.file("borra.me"), "marker");

    const test::ProcessResult second = test::run(test::builtProgram("zentrav"), {}, env, {}, kStartMs);
    ASSERT_TRUE(second.exited);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(test::readFile(dir.file("borra.me")), "marker") << "the second copy touches nothing";
    EXPECT_FALSE(std::ifstream(dir.file("error.txt")).good());
    EXPECT_TRUE(first.running());

    // The first copy's menu has the focus again, on "Lat,Lon": the up arrow leads to "SALIR", which
    // ends it in order.
    ASSERT_TRUE(test::run("/bin/sleep", {"0.5"}).exited);
    x.key("Up");
    x.key("Return");
    const test::ProcessResult end = first.wait(kStartMs);
    ASSERT_TRUE(end.exited) << end.err;
    EXPECT_EQ(end.status, 0);
    EXPECT_FALSE(std::ifstream(dir.file("borra.me")).good()) << "borra.me is erased at the orderly exit";
}

TEST_F(SingleInstance, AnyWindowTitledZentravCounts) {
    const unsigned long other = x.createWindow("Zentrav");
    const test::ProcessResult start = test::run(test::builtProgram("zentrav"), {}, env, {}, kStartMs);
    ASSERT_TRUE(start.exited);
    EXPECT_EQ(start.status, 0);
    EXPECT_EQ(x.focusedWindow(), other) << "the window found is brought to the front";
    EXPECT_EQ(x.findWindow("Zentrav"), other) << "the new copy showed nothing";
}

TEST(SingleInstanceOffscreen, TheSecondCopyEndsAtOnceAndTheFirstGetsTheRaiseRequest) {
    test::TempDir dir;
    const std::string runtime = dir.path().substr(0, dir.path().size() - 1);
    const std::map<std::string, std::string> env = {{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", ""},
                                                     {"WAYLAND_DISPLAY", ""}, {"ZENTRAV_DIR", dir.path()},
                                                     {"XDG_RUNTIME_DIR", runtime}};
    // The name the copies of this session use, seen from here.
    test::ScopedEnv sameRuntime("XDG_RUNTIME_DIR", runtime), noDisplay("DISPLAY", ""), noWayland("WAYLAND_DISPLAY", "");
    const std::string socket = instanceAddress("Zentrav");

    auto first = std::make_unique<test::Process>(test::builtProgram("zentrav"), std::vector<std::string>{}, env);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
    while (!fileExists(socket) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fileExists(socket)) << "the first copy holds the socket";
    test::writeFile(dir.file("borra.me"), "marker");

    const test::ProcessResult second = test::run(test::builtProgram("zentrav"), {}, env, {}, kStartMs);
    ASSERT_TRUE(second.exited);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out + second.err, "");
    EXPECT_EQ(test::readFile(dir.file("borra.me")), "marker") << "the second copy touches nothing";
    EXPECT_FALSE(std::ifstream(dir.file("error.txt")).good());
    ASSERT_TRUE(first->running());
    // The first copy takes a request to come to the front, as the second copy's, and answers it.
    EXPECT_EQ(pokeRunningInstance("Zentrav"), PokeResult::Answered);

    // A copy killed leaves its socket file; the next start takes it over and runs.
    first->kill(SIGKILL);
    first->wait(kStartMs);
    ASSERT_TRUE(fileExists(socket));
    test::Process third(test::builtProgram("zentrav"), {}, env);
    PokeResult answer = PokeResult::NoCopy;
    const auto again = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartMs);
    while (answer != PokeResult::Answered && std::chrono::steady_clock::now() < again) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        answer = pokeRunningInstance("Zentrav");
    }
    EXPECT_EQ(answer, PokeResult::Answered) << "the third copy runs and answers";
    EXPECT_TRUE(third.running());
}

}  // namespace
}  // namespace zentrav
