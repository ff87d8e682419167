// The Debian package as CPack makes it from this build: its control fields and dependencies, the
// files it installs (extracted into a temporary root), the desktop entry as desktop-file-validate
// reads it, and the installed commands at work from that root.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/process.h"
#include "support/tempdir.h"

namespace zentrav {
namespace {

constexpr int kPackMs = 240000;

std::string field(const std::string& deb, const std::string& name) {
    const test::ProcessResult r = test::run("/usr/bin/dpkg-deb", {"-f", deb, name});
    return r.exited && r.status == 0 ? r.out.substr(0, r.out.find('\n')) : std::string();
}

bool executable(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXOTH);
}

TEST(Package, HoldsTheProgramsTheDesktopEntryAndTheIconWithTheirDependencies) {
    test::TempDir out;
    const test::ProcessResult pack =
        test::run(ZENTRAV_CPACK, {"-G", "DEB", "--config", std::string(ZENTRAV_BINARY_DIR) + "/CPackConfig.cmake", "-B", out.path()},
                  {}, {}, kPackMs);
    ASSERT_TRUE(pack.exited && pack.status == 0) << pack.out << pack.err;
    std::vector<std::string> debs;
    for (const auto& entry : std::filesystem::directory_iterator(out.path()))
        if (entry.path().extension() == ".deb") debs.push_back(entry.path().string());
    ASSERT_EQ(debs.size(), 1u);
    const std::string deb = debs[0];
    EXPECT_EQ(std::filesystem::path(deb).filename().string().rfind("zentrav_8.2.1_", 0), 0u) << deb;

    EXPECT_EQ(field(deb, "Package"), "zentrav");
    EXPECT_EQ(field(deb, "Version"), "8.2.1");
    const std::string depends = field(deb, "Depends");
    for (const char* library : {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libx11-6"})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in: " << depends;
    EXPECT_NE(field(deb, "Recommends").find("qt6-translations-l10n"), std::string::npos);

    // Everything lies under /usr.
    const test::ProcessResult list = test::run("/usr/bin/dpkg-deb", {"-c", deb});
    ASSERT_EQ(list.status, 0);
    std::size_t at = 0;
    for (std::size_t end; (end = list.out.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = list.out.substr(at, end - at);
        EXPECT_NE(line.find(" ./usr/"), std::string::npos) << line;
    }

    test::TempDir root;
    const test::ProcessResult extract = test::run("/usr/bin/dpkg-deb", {"-x", deb, root.path()});
    ASSERT_EQ(extract.status, 0) << extract.err;
    for (const char* file : {"usr/bin/zentrav", "usr/bin/zentrav-cli", "usr/libexec/zentrav/zentrav"})
        EXPECT_TRUE(executable(root.file(file))) << file;
    EXPECT_TRUE(std::filesystem::exists(root.file("usr/lib/zentrav/zentrav-png.so"))) << "the CLI's painter module";
    const std::string desktop = root.file("usr/share/applications/zentrav.desktop");
    const std::string icon = root.file("usr/share/icons/hicolor/48x48/apps/zentrav.png");
    EXPECT_EQ(test::readFile(icon).substr(1, 3), "PNG");
    const test::ProcessResult valid = test::run("/usr/bin/desktop-file-validate", {desktop});
    EXPECT_TRUE(valid.exited && valid.status == 0) << valid.out << valid.err;
    EXPECT_EQ(valid.out + valid.err, "") << "no warnings either";
    const std::string entry = test::readFile(desktop);
    EXPECT_NE(entry.find("\nExec=zentrav\n"), std::string::npos);
    EXPECT_NE(entry.find("\nIcon=zentrav\n"), std::string::npos);

    // The commands work from where they were installed.
    const test::ProcessResult dms = test::run(root.file("usr/bin/zentrav-cli"), {"dms", "39.4375"});
    EXPECT_EQ(dms.out, "39 26 15\n") << dms.err;
    // The launcher gives the program a folder of the user's own and starts it.
    test::TempDir home;
    test::Process program(root.file("usr/bin/zentrav"), {},
                          {{"HOME", home.path()}, {"XDG_DATA_HOME", ""}, {"ZENTRAV_DIR", ""}, {"QT_QPA_PLATFORM", "offscreen"},
                           {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_RUNTIME_DIR", home.path().substr(0, home.path().size() - 1)}});
    const std::string socket = home.file("zentrav-Zentrav.socket");
    for (int i = 0; i < 300 && !std::filesystem::exists(socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(std::filesystem::exists(socket)) << "the installed program runs";
    EXPECT_TRUE(std::filesystem::is_directory(home.file(".local/share/zentrav"))) << "its folder";
    EXPECT_TRUE(program.running());
}

}  // namespace
}  // namespace zentrav
