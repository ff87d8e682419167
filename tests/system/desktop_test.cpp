// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop entry and the AppStream metadata as the build makes them: read by
// desktop-file-validate and appstreamcli, their release held against the project's version and
// the changelog, and each screenshot against the picture of docs/ it names.
#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <sstream>

#include "support/process.h"
#include "support/tempdir.h"

namespace zentrav {
namespace {

// The metainfo file is read from the build tree, where the build writes it, while the desktop
// entry is read from the source tree as it stands.
const std::string kMetainfo = std::string(ZENTRAV_BINARY_DIR) + "/data/" + ZENTRAV_APP_ID + ".metainfo.xml";
const std::string kDesktop = std::string(ZENTRAV_SOURCE_DIR) + "/resources/desktop/" + ZENTRAV_APP_ID + ".desktop";

// Collects capture group 1 of each non-overlapping match in order, so an empty vector means no
// match and a one-element vector means exactly one occurrence.
std::vector<std::string> matches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> out;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

// Reads four bytes from `at` as one big-endian number; going through uint8_t stops a negative char
// from sign-extending into the higher bytes, so bytes 00 00 03 20 give 800.
unsigned bigEndian(const std::string& bytes, std::size_t at) {
    return (unsigned(uint8_t(bytes[at])) << 24) | (unsigned(uint8_t(bytes[at + 1])) << 16) |
           (unsigned(uint8_t(bytes[at + 2])) << 8) | unsigned(uint8_t(bytes[at + 3]));
}

TEST(Desktop, MetadataValidatesWithoutErrorWarningOrInfo) {
    const test::ProcessResult valid = test::run("/usr/bin/appstreamcli", {"validate", "--no-net", "--no-color", kMetainfo});
    EXPECT_TRUE(valid.exited && valid.status == 0) << valid.out << valid.err;
    std::istringstream in(valid.out);
    // An exit status of 0 is not enough: any output line that starts with "E: ", "W: " or "I: "
    // fails the test.
    for (std::string line; std::getline(in, line);)
        EXPECT_TRUE(line.rfind("E: ", 0) != 0 && line.rfind("W: ", 0) != 0 && line.rfind("I: ", 0) != 0) << line;
}

TEST(Desktop, EntryValidatesAndIsTheComponentsLaunchable) {
    const test::ProcessResult valid = test::run("/usr/bin/desktop-file-validate", {kDesktop});
    EXPECT_TRUE(valid.exited && valid.status == 0) << valid.out << valid.err;
    EXPECT_EQ(valid.out + valid.err, "") << "no warnings or hints either";
    const std::string metainfo = test::readFile(kMetainfo);
    EXPECT_EQ(matches(metainfo, R"(<launchable type="desktop-id">([^<]*)</launchable>)"),
              std::vector<std::string>{std::string(ZENTRAV_APP_ID) + ".desktop"});
    EXPECT_EQ(matches(metainfo, R"(<id>([^<]*)</id>)"), std::vector<std::string>{ZENTRAV_APP_ID});
    EXPECT_EQ(matches(metainfo, R"(<icon type="stock">([^<]*)</icon>)"), std::vector<std::string>{"zentrav"});
    // The surrounding newlines make this an exact, whole-line match, so a line such as
    // "Icon=zentrav-dark" does not count.
    EXPECT_NE(test::readFile(kDesktop).find("\nIcon=zentrav\n"), std::string::npos);
}

// The release is this version, dated as the newest entry of the changelog.
TEST(Desktop, ReleaseIsTheProjectsVersionOfTheChangelogsDate) {
    const std::string metainfo = test::readFile(kMetainfo);
    const std::vector<std::string> versions = matches(metainfo, R"re(<release version="([^"]*)")re");
    // Exactly one release is expected, so the date match below has only one release to check.
    ASSERT_EQ(versions.size(), 1u) << metainfo;
    EXPECT_EQ(versions[0], ZENTRAV_VERSION);
    const test::ProcessResult stamp = test::run(
        "/usr/bin/dpkg-parsechangelog", {"-l", std::string(ZENTRAV_SOURCE_DIR) + "/dist/changelog", "-S", "Timestamp"});
    ASSERT_EQ(stamp.status, 0) << stamp.err;
    // std::stoll stops at the trailing newline of the command's output.
    const std::time_t seconds = std::stoll(stamp.out);
    std::tm utc{};
    // Converting in UTC keeps the date independent of the local time zone; a timestamp of 0 gives
    // 1970-01-01.
    gmtime_r(&seconds, &utc);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &utc);
    EXPECT_EQ(matches(metainfo, R"re(<release version="[^"]*" date="([^"]*)")re"), std::vector<std::string>{date});
}

// Each screenshot is a picture of docs/ at the address of this release's tag, with its own size.
TEST(Desktop, ScreenshotsAreThePicturesOfDocsAtTheReleasesAddress) {
    const std::string metainfo = test::readFile(kMetainfo);
    const std::regex image(R"re(<image type="source" width="(\d+)" height="(\d+)">([^<]*)</image>)re");
    int count = 0;
    for (auto it = std::sregex_iterator(metainfo.begin(), metainfo.end(), image); it != std::sregex_iterator(); ++it) {
        ++count;
        const std::string url = (*it)[3];
        const std::string base = std::string(ZENTRAV_SCREENSHOT_URL) + "/";
        // The part of the URL after this base is taken as a path under docs/.
        ASSERT_EQ(url.rfind(base, 0), 0u) << url;
        EXPECT_NE(url.find(std::string("/v") + ZENTRAV_VERSION + "/"), std::string::npos) << url;
        const std::string png = test::readFile(std::string(ZENTRAV_SOURCE_DIR) + "/docs/" + url.substr(base.size()));
        // PNG stores width and height as big-endian words at offsets 16 and 20, after the 8-byte
        // signature and the IHDR length and type, so 24 bytes are the minimum needed to read them.
        ASSERT_GE(png.size(), 24u) << url << ": no such picture in docs/";
        EXPECT_EQ(bigEndian(png, 16), std::stoul((*it)[1])) << url;
        EXPECT_EQ(bigEndian(png, 20), std::stoul((*it)[2])) << url;
    }
    // The count also fails the test if a screenshot is added or dropped.
    EXPECT_EQ(count, 4) << "the menu and the three screens";
}

}  // namespace
}  // namespace zentrav
