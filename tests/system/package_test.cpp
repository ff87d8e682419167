// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian packages as CPack makes them from this build, zentrav and zentrav-dbgsym: read by
// lintian, their control fields and dependencies, the files they install (extracted into a
// temporary root) as desktop-file-validate, appstreamcli and readelf read them, and the installed
// commands at work from that root. The packages are made once for the whole suite.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

#include "support/process.h"
#include "support/tempdir.h"

namespace zentrav {
namespace {

// Runs CPack once for the whole suite, in SetUpTestSuite, into a temporary folder, requires
// exactly one .deb and one .ddeb there, and extracts each with dpkg-deb into its own temporary
// root. Every test reads those shared static paths, and SetUp skips every test when the packages
// were not made, so a packaging failure is reported once. The tests then put lintian, dpkg-deb,
// readelf, desktop-file-validate and appstreamcli to the packages and the extracted files, and run
// the installed commands from the extracted root. The two constants are the time limits, in
// milliseconds, given to test::run for cpack and for lintian; 240000 ms is four minutes.
constexpr int kPackMs = 240000;
constexpr int kLintianMs = 240000;

// std::getline drops the final newline without adding an empty last element, so "a\nb\n" gives two
// lines and an empty text gives none.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Only the first line of the field is kept, so a multi-line field such as Description yields just
// its synopsis line; a failed or interrupted dpkg-deb gives an empty string, which then fails the
// comparison instead of aborting the test.
std::string field(const std::string& deb, const std::string& name) {
    const test::ProcessResult r = test::run("/usr/bin/dpkg-deb", {"-f", deb, name});
    return r.exited && r.status == 0 ? r.out.substr(0, r.out.find('\n')) : std::string();
}

// lstat reports a symbolic link's own mode, not its target's; the mask keeps the permission,
// setuid, setgid and sticky bits and drops the file type; a missing file gives 0, which matches no
// expected mode.
unsigned mode(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The packages of this build, made and extracted once.
class Package : public testing::Test {
protected:
    // An ASSERT in this static setup only leaves the function, so a failed pack or an unexpected
    // count of packages leaves the vectors the wrong size, which SetUp then turns into a skip for
    // each test.
    static void SetUpTestSuite() {
        out_ = std::make_unique<test::TempDir>();
        const test::ProcessResult pack = test::run(
            ZENTRAV_CPACK, {"-G", "DEB", "--config", std::string(ZENTRAV_BINARY_DIR) + "/CPackConfig.cmake", "-B", out_->path()},
            {}, {}, kPackMs);
        ASSERT_TRUE(pack.exited && pack.status == 0) << pack.out << pack.err;
        // The .ddeb is the automatic debug symbols package; any other file in the output folder is
        // ignored.
        for (const auto& entry : std::filesystem::directory_iterator(out_->path())) {
            if (entry.path().extension() == ".deb") debs_.push_back(entry.path().string());
            if (entry.path().extension() == ".ddeb") ddebs_.push_back(entry.path().string());
        }
        ASSERT_EQ(debs_.size(), 1u);
        ASSERT_EQ(ddebs_.size(), 1u);
        root_ = std::make_unique<test::TempDir>();
        debugRoot_ = std::make_unique<test::TempDir>();
        const test::ProcessResult extract = test::run("/usr/bin/dpkg-deb", {"-x", debs_[0], root_->path()});
        ASSERT_EQ(extract.status, 0) << extract.err;
        const test::ProcessResult extractDebug = test::run("/usr/bin/dpkg-deb", {"-x", ddebs_[0], debugRoot_->path()});
        ASSERT_EQ(extractDebug.status, 0) << extractDebug.err;
    }
    static void TearDownTestSuite() {
        root_.reset();
        debugRoot_.reset();
        out_.reset();
    }
    // Runs before each test; with the packages missing, every test is skipped rather than indexing
    // empty vectors.
    void SetUp() override {
        if (debs_.size() != 1 || ddebs_.size() != 1) GTEST_SKIP() << "no packages (see the first failure)";
    }

    static const std::string& deb() { return debs_[0]; }
    static const std::string& ddeb() { return ddebs_[0]; }
    static std::string file(const std::string& name) { return root_->file(name); }

    // Shared by all tests of the suite, created in SetUpTestSuite and released in
    // TearDownTestSuite.
    static inline std::unique_ptr<test::TempDir> out_, root_, debugRoot_;
    static inline std::vector<std::string> debs_, ddebs_;
};

// --fail-on makes lintian exit nonzero on errors or warnings; the scan of its output for lines
// starting "E: " or "W: " names each offending tag in the failure message.
TEST_F(Package, LintianFindsNoErrorAndNoWarning) {
    for (const std::string& package : {deb(), ddeb()}) {
        const test::ProcessResult lintian =
            test::run("/usr/bin/lintian", {"--fail-on", "error,warning", "--display-info", "--pedantic", package}, {}, {},
                      kLintianMs);
        ASSERT_TRUE(lintian.exited) << package;
        EXPECT_EQ(lintian.status, 0) << package << "\n" << lintian.out << lintian.err;
        for (const std::string& line : lines(lintian.out))
            EXPECT_TRUE(line.rfind("E: ", 0) != 0 && line.rfind("W: ", 0) != 0) << package << ": " << line;
    }
}

TEST_F(Package, ControlFieldsAndDependencies) {
    // The file name carries both the version and the amd64 architecture, so a build for another
    // architecture fails here.
    EXPECT_EQ(std::filesystem::path(deb()).filename().string(), std::string("zentrav_") + ZENTRAV_VERSION + "_amd64.deb");
    const struct {
        const char* name;
        const char* value;
    } fields[] = {
        {"Package", "zentrav"},       {"Version", ZENTRAV_VERSION}, {"Section", "hamradio"},
        {"Priority", "optional"},     {"Maintainer", "Equipo Zentrav <qth@zentrav.example>"},
    };
    // Each value must equal the field's first line exactly.
    for (const auto& f : fields) EXPECT_EQ(field(deb(), f.name), f.value) << f.name;
    EXPECT_NE(field(deb(), "Description").find("field utility"), std::string::npos);
    EXPECT_EQ(field(deb(), "Homepage").rfind("https://", 0), 0u) << field(deb(), "Homepage");
    const std::string depends = field(deb(), "Depends");
    // A substring search, so version constraints and alternatives in Depends are not checked, only
    // that each library is named.
    for (const char* library : {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libx11-6"})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in: " << depends;
    EXPECT_NE(field(deb(), "Recommends").find("qt6-translations-l10n"), std::string::npos);

    EXPECT_EQ(field(ddeb(), "Package"), "zentrav-dbgsym");
    // The debug package must depend on exactly this version of zentrav.
    EXPECT_EQ(field(ddeb(), "Depends"), std::string("zentrav (= ") + ZENTRAV_VERSION + ")");
    EXPECT_EQ(field(ddeb(), "Section"), "debug");

    // No maintainer scripts: the private module needs no ldconfig, and the desktop database, the
    // icon cache and the manual index are refreshed by dpkg's triggers.
    const test::ProcessResult control = test::run("/usr/bin/dpkg-deb", {"-I", deb()});
    // Any occurrence of a script's name anywhere in the dpkg-deb -I output fails this check.
    for (const char* script : {"preinst", "postinst", "prerm", "postrm"})
        EXPECT_EQ(control.out.find(script), std::string::npos) << control.out;
}

TEST_F(Package, InstallsEveryFileUnderUsrWithItsMode) {
    const test::ProcessResult list = test::run("/usr/bin/dpkg-deb", {"-c", deb()});
    ASSERT_EQ(list.status, 0);
    for (const std::string& line : lines(list.out)) {
        // The listing entry for the package root "./" is the one entry allowed outside usr.
        if (line.substr(line.size() - 3) == " ./") continue;  // the root folder
        // The leading space anchors the match to the path column, which dpkg-deb -c prints after
        // the owner, size and date.
        EXPECT_NE(line.find(" ./usr/"), std::string::npos) << line;
    }

    const std::string app = std::string("usr/share/applications/") + ZENTRAV_APP_ID + ".desktop";
    const std::string metainfo = std::string("usr/share/metainfo/") + ZENTRAV_APP_ID + ".metainfo.xml";
    const struct {
        std::string path;
        unsigned mode;
    } files[] = {
        {"usr/bin/zentrav", 0755},
        {"usr/bin/zentrav-cli", 0755},
        {"usr/libexec/zentrav/zentrav", 0755},
        {"usr/lib/zentrav/zentrav-png.so", 0644},
        {"usr/share/man/man1/zentrav.1.gz", 0644},
        {"usr/share/man/man1/zentrav-cli.1.gz", 0644},
        {"usr/share/doc/zentrav/copyright", 0644},
        {"usr/share/doc/zentrav/changelog.gz", 0644},
        {"usr/share/bash-completion/completions/zentrav-cli", 0644},
        {"usr/share/lintian/overrides/zentrav", 0644},
        {app, 0644},
        {metainfo, 0644},
        {"usr/share/icons/hicolor/scalable/apps/zentrav.svg", 0644},
    };
    // The modes come from the extracted root; a missing file reads as mode 0 and fails.
    for (const auto& f : files) EXPECT_EQ(mode(file(f.path)), f.mode) << f.path;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        const std::string png = test::readFile(file("usr/share/icons/hicolor/" + dir + "/apps/zentrav.png"));
        ASSERT_GE(png.size(), 24u) << dir;
        // The width and height of the PNG's header, big-endian after the signature and "IHDR".
        auto word = [&png](std::size_t at) {
            // A PNG starts with an 8-byte signature, then the 4-byte length and "IHDR" of the
            // first chunk, so the width sits at bytes 16 to 19 and the height at 20 to 23; hence
            // at least 24 bytes. For the 48x48 icon both words are the bytes 00 00 00 30.
            return (unsigned(uint8_t(png[at])) << 24) | (unsigned(uint8_t(png[at + 1])) << 16) |
                   (unsigned(uint8_t(png[at + 2])) << 8) | unsigned(uint8_t(png[at + 3]));
        };
        EXPECT_EQ(png.substr(12, 4), "IHDR") << dir;
        EXPECT_EQ(word(16), unsigned(size)) << dir;
        EXPECT_EQ(word(20), unsigned(size)) << dir;
    }
    // The Debian changelog's newest entry is this version.
    test::TempDir scratch;
    // gzip -dc writes the decompressed changelog to standard output; it is written to a scratch
    // file so that dpkg-parsechangelog -l can read it, and -S Version prints the newest entry's
    // version followed by a newline.
    const test::ProcessResult gunzip = test::run("/bin/gzip", {"-dc", file("usr/share/doc/zentrav/changelog.gz")});
    test::writeFile(scratch.file("changelog"), gunzip.out);
    const test::ProcessResult version =
        test::run("/usr/bin/dpkg-parsechangelog", {"-l", scratch.file("changelog"), "-S", "Version"});
    EXPECT_EQ(version.out, std::string(ZENTRAV_VERSION) + "\n") << version.err;
}

// The programs are stripped; each one's debug information lies in zentrav-dbgsym under its build
// id, where the error report's reader of the call stack (libbacktrace) and debuggers look.
TEST_F(Package, DebugInformationLiesInTheDebugPackageByBuildId) {
    // Each of the three ELF files in the main package is checked on its own.
    for (const char* elf : {"usr/bin/zentrav-cli", "usr/libexec/zentrav/zentrav", "usr/lib/zentrav/zentrav-png.so"}) {
        const test::ProcessResult notes = test::run("/usr/bin/readelf", {"-n", file(elf)});
        const std::size_t at = notes.out.find("Build ID: ");
        ASSERT_NE(at, std::string::npos) << elf << ": " << notes.out;
        // "Build ID: " is 10 characters long, so the id starts 10 past the match and runs to the
        // end of that line.
        const std::string id = notes.out.substr(at + 10, notes.out.find('\n', at) - at - 10);
        // More than two characters are needed because the first two name the folder and the rest
        // the file; an id "ab12cd" becomes .build-id/ab/12cd.debug.
        ASSERT_GT(id.size(), 2u) << elf;
        const test::ProcessResult sections = test::run("/usr/bin/readelf", {"-S", "-W", file(elf)});
        for (const char* gone : {".debug_info", ".symtab", ".comment"})
            EXPECT_EQ(sections.out.find(std::string(" ") + gone + " "), std::string::npos) << elf << " holds " << gone;
        const std::string debug = debugRoot_->file("usr/lib/debug/.build-id/" + id.substr(0, 2) + "/" + id.substr(2) + ".debug");
        const test::ProcessResult debugSections = test::run("/usr/bin/readelf", {"-S", "-W", debug});
        // readelf exits nonzero when the debug file is missing from the debug package's root.
        ASSERT_EQ(debugSections.status, 0) << elf << ": no " << debug;
        for (const char* kept : {".debug_info", ".debug_line"})
            EXPECT_NE(debugSections.out.find(std::string(" ") + kept + " "), std::string::npos) << debug << " lacks " << kept;
    }
}

TEST_F(Package, DesktopEntryAndAppStreamMetadataValidate) {
    const std::string desktop = file(std::string("usr/share/applications/") + ZENTRAV_APP_ID + ".desktop");
    const test::ProcessResult valid = test::run("/usr/bin/desktop-file-validate", {desktop});
    EXPECT_TRUE(valid.exited && valid.status == 0) << valid.out << valid.err;
    // Even a passing validation must print nothing at all.
    EXPECT_EQ(valid.out + valid.err, "") << "no warnings or hints either";
    const std::string entry = test::readFile(desktop);
    // The newlines on both sides make the key match a whole line with exactly this value.
    EXPECT_NE(entry.find("\nExec=zentrav\n"), std::string::npos);
    EXPECT_NE(entry.find("\nIcon=zentrav\n"), std::string::npos);

    // The installed tree as software centres read it: the component, its desktop entry and icon.
    const test::ProcessResult tree = test::run("/usr/bin/appstreamcli", {"validate-tree", "--no-net", "--no-color", root_->path()});
    EXPECT_EQ(tree.status, 0) << tree.out << tree.err;
    for (const std::string& line : lines(tree.out))
        EXPECT_TRUE(line.rfind("E: ", 0) != 0 && line.rfind("W: ", 0) != 0 && line.rfind("I: ", 0) != 0) << line;
}

TEST_F(Package, TheInstalledCommandsWork) {
    // 39.4375 degrees is 39 degrees and 0.4375 × 60 = 26.25 minutes, whose 0.25 × 60 = 15 seconds.
    const test::ProcessResult dms = test::run(file("usr/bin/zentrav-cli"), {"dms", "39.4375"});
    EXPECT_EQ(dms.out, "39 26 15\n") << dms.err;
    // bash-completion finds the completion where the package puts it, and it completes the
    // installed command.
    const test::ProcessResult completion = test::run(
        "/bin/bash",
        {"-c", "source /usr/share/bash-completion/bash_completion && __load_completion zentrav-cli && "
               "COMP_WORDS=(zentrav-cli wat) COMP_CWORD=1 COMP_LINE='zentrav-cli wat' COMP_POINT=15 && "
               "$(complete -p zentrav-cli | sed 's/.* -F \\([^ ]*\\) .*/\\1/') && echo \"${COMPREPLY[*]}\""},
        {{"PATH", file("usr/bin") + ":/usr/bin:/bin"}, {"XDG_DATA_DIRS", file("usr/share")}, {"HOME", root_->path()}});
    // COMP_POINT is 15, the length of "zentrav-cli wat", so the cursor is at the end of the word;
    // sed takes the function name after -F from complete -p, the command substitution runs it, and
    // COMPREPLY must hold only "watch". XDG_DATA_DIRS points bash-completion at the extracted
    // usr/share.
    EXPECT_EQ(completion.out, "watch\n") << completion.err;
    // The launcher gives the program a folder of the user's own and starts it.
    test::TempDir home;
    // XDG_DATA_HOME is empty so the data folder falls under HOME, there is no display so the
    // offscreen platform is used, and XDG_RUNTIME_DIR is the home path less its last character, so
    // the socket is looked for inside home.
    test::Process program(file("usr/bin/zentrav"), {},
                          {{"HOME", home.path()}, {"XDG_DATA_HOME", ""}, {"ZENTRAV_DIR", ""}, {"QT_QPA_PLATFORM", "offscreen"},
                           {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_RUNTIME_DIR", home.path().substr(0, home.path().size() - 1)}});
    const std::string socket = home.file("zentrav-Zentrav.socket");
    // Up to 300 polls of 50 ms, fifteen seconds in all, for the socket that shows the program has
    // started.
    for (int i = 0; i < 300 && !std::filesystem::exists(socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(std::filesystem::exists(socket)) << "the installed program runs";
    // With XDG_DATA_HOME empty the folder is HOME/.local/share/zentrav.
    EXPECT_TRUE(std::filesystem::is_directory(home.file(".local/share/zentrav"))) << "its folder";
    EXPECT_TRUE(program.running());
}

}  // namespace
}  // namespace zentrav
