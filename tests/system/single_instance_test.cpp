// One copy at a time, on a real X server: a second start raises the first copy's window and ends
// silently; any top-level window titled exactly "Zentrav" counts; "SALIR" ends the program in order.
#include <gtest/gtest.h>

#include <fstream>

#include "support/process.h"
#include "support/tempdir.h"
#include "support/xvfb.h"

namespace zentrav {
namespace {

constexpr int kStartMs = 15000;

class SingleInstance : public testing::Test {
protected:
    void SetUp() override {
        if (!x.ok()) GTEST_SKIP() << "Xvfb did not start";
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

}  // namespace
}  // namespace zentrav
