// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: where it is, how it reads what a user wrote by hand, how a change keeps the
// rest of the file, and that two copies writing at once lose nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/config.h"
#include "support/pty.h"
#include "support/tempdir.h"

namespace zentrav {
namespace {

// Each case sets XDG_CONFIG_HOME and HOME together: an absolute XDG_CONFIG_HOME is used with its
// trailing slash not doubled, a relative or empty one falls back to HOME plus .config, and with
// both empty the expected path is the empty string.
TEST(Config, PathFollowsTheXdgRules) {
    const struct {
        const char* name;
        const char* xdg;
        const char* home;
        std::string expected;
    } cases[] = {
        {"XDG_CONFIG_HOME", "/x/conf", "/home/u", "/x/conf/zentrav/zentrav.conf"},
        {"trailing slash", "/x/conf/", "/home/u", "/x/conf/zentrav/zentrav.conf"},
        {"relative XDG_CONFIG_HOME is ignored", "conf", "/home/u", "/home/u/.config/zentrav/zentrav.conf"},
        {"empty XDG_CONFIG_HOME", "", "/home/u", "/home/u/.config/zentrav/zentrav.conf"},
        {"neither", "", "", ""},
    };
    for (const auto& c : cases) {
        test::ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        test::ScopedEnv home("HOME", c.home);
        EXPECT_EQ(configPath(), c.expected) << c.name;
    }
}

// The hand-written file mixes # and ; comments, blanks around key and value, a CRLF ending, a line
// without '=', a repeated key and mixed-case names; the lookups below show section and key names
// match regardless of case, the blanks and the \r are trimmed, and the bad line is skipped without
// failing load().
TEST(Config, ReadsWhatAUserWritesByHand) {
    test::TempDir dir;
    test::writeFile(dir.file("z.conf"),
                    "# my receivers\n"
                    "[Ports]\n"
                    "  com1 = /dev/ttyUSB0@9600  \r\n"
                    "; COM2=commented out\n"
                    "COM3=gpsd://\n"
                    "COM3=tcp://10.0.0.2:10110\n"
                    "garbage line without equals\n"
                    "[distance]\n"
                    "from=JN11\n"
                    "[empty]\n");
    ConfigFile file(dir.file("z.conf"));
    ASSERT_TRUE(file.load());
    EXPECT_EQ(file.get("ports", "COM1"), "/dev/ttyUSB0@9600");
    EXPECT_EQ(file.get("ports", "COM2"), std::nullopt) << "a comment is no key";
    EXPECT_EQ(file.get("ports", "COM3"), "tcp://10.0.0.2:10110") << "the last of repeated keys wins";
    EXPECT_EQ(file.get("ports", "from"), std::nullopt) << "keys belong to their section";
    EXPECT_EQ(file.get("distance", "from"), "JN11");
    EXPECT_EQ(file.get("empty", "x"), std::nullopt);

    // A path with no file behind it loads as success and holds no keys.
    ConfigFile missing(dir.file("none.conf"));
    EXPECT_TRUE(missing.load()) << "no file is an empty configuration";
    EXPECT_EQ(missing.get("ports", "COM1"), std::nullopt);
}

TEST(Config, AChangeKeepsEveryOtherLine) {
    test::TempDir dir;
    const std::string path = dir.file("sub/zentrav.conf");
    ConfigFile first(path);
    first.set("ports", "COM4", "/dev/ttyACM0");
    // The folder "sub" does not exist before save(); the mode checks expect 0700 on the folder and
    // 0600 on the file, so only the owner can read the settings.
    ASSERT_TRUE(first.save()) << "the folder is made when missing";
    struct stat st {};
    ASSERT_EQ(stat(dir.file("sub").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(test::readFile(path), "[ports]\nCOM4=/dev/ttyACM0\n");

    // This file starts with a comment, a blank line between sections and an inline "# keep"; the
    // expected result keeps the comment and the blank lines, drops the whole COM1 line, adds com2
    // in [ports], and appends [home] after a blank line.
    test::writeFile(path, "# mine\n[ports]\nCOM1 = x # keep\n\n[distance]\nfrom=JN11\n");
    ConfigFile file(path);
    ASSERT_TRUE(file.load());
    // The line break in the value is written as a space, so a value can never add a line of its
    // own to the file.
    file.set("ports", "com2", "line\nbreak");
    // FROM finds the existing from key regardless of case, and the rewritten line takes the new
    // spelling.
    file.set("distance", "FROM", "IN80");
    file.set("home", "locator", "JN11CK");
    file.remove("ports", "COM1");
    ASSERT_TRUE(file.save());
    EXPECT_EQ(test::readFile(path),
              "# mine\n[ports]\ncom2=line break\n\n[distance]\nFROM=IN80\n\n[home]\nlocator=JN11CK\n");
}

// Parent and child each write 40 keys of their own to the same file at once; all 80 must be read
// back afterwards, so a write based on an out-of-date copy of the file would fail the test.
TEST(Config, TwoCopiesWritingAtOnceKeepBoth) {
    test::TempDir dir;
    test::ScopedEnv xdg("XDG_CONFIG_HOME", dir.path() + "conf");
    constexpr int kRounds = 40;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool ok = true;
        // writeSetting comes before && ok, so every round still runs after a failure.
        for (int i = 0; i < kRounds; ++i) ok = writeSetting("a", "child" + std::to_string(i), "c") && ok;
        // _exit ends the child without running exit handlers or flushing stdio buffers copied from
        // the parent.
        _exit(ok ? 0 : 1);
    }
    bool ok = true;
    for (int i = 0; i < kRounds; ++i) ok = writeSetting("b", "parent" + std::to_string(i), "p") && ok;
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(ok);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int i = 0; i < kRounds; ++i) {
        EXPECT_EQ(readSetting("a", "child" + std::to_string(i)), "c") << i;
        EXPECT_EQ(readSetting("b", "parent" + std::to_string(i)), "p") << i;
    }
}

TEST(Config, AFileThatCannotBeReadIsNeverOverwritten) {
    test::TempDir dir;
    test::ScopedEnv xdg("XDG_CONFIG_HOME", dir.path() + "conf");
    // Both folders are made here so that the folder created at configPath() below sits exactly
    // where the settings file would be.
    ASSERT_EQ(mkdir((dir.path() + "conf").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir.path() + "conf/zentrav").c_str(), 0700), 0);
    // A folder where the file should be: neither readable as settings nor replaceable.
    ASSERT_EQ(mkdir(configPath().c_str(), 0700), 0);
    std::string error;
    EXPECT_FALSE(writeSetting("ports", "COM4", "/dev/ttyACM0", &error));
    EXPECT_NE(error.find(configPath()), std::string::npos) << error;
    EXPECT_EQ(readSetting("ports", "COM4"), std::nullopt);
}

}  // namespace
}  // namespace zentrav
