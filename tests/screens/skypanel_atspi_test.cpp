// SPDX-License-Identifier: GPL-3.0-or-later
// The sky panel read over AT-SPI, as a screen reader reads it: the panel shown under a private Xvfb
// with Qt's accessibility bridge on a private session bus and accessibility bus
// (at-spi-bus-launcher), and read from another process with python3-pyatspi: every satellite's
// system, number, elevation, azimuth, signal and use, and the three text lines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <fstream>
#include <sys/stat.h>

#include "gps/tgps.h"
#include "kit/settings.h"
#include "screens/skypanel.h"
#include "support/process.h"
#include "support/recording.h"
#include "support/tempdir.h"
#include "support/xvfb.h"

namespace zentrav {
namespace {

// Finds the application of a process id on the accessibility bus, then the accessible named
// "CIELO" in it, and prints each child of it as "role|name|text" (UTF-8): the text a label shows,
// the description of a satellite.
constexpr const char* kReader = R"(
import sys, time, pyatspi
pid = int(sys.argv[1])

def find(acc, name, depth=0):
    if acc is None or depth > 12:
        return None
    if acc.name == name:
        return acc
    for i in range(acc.childCount):
        found = find(acc.getChildAtIndex(i), name, depth + 1)
        if found:
            return found
    return None

deadline = time.time() + 30
while time.time() < deadline:
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is None or app.get_process_id() != pid:
                continue
            panel = find(app, "CIELO")
        except Exception:
            continue
        if panel is not None and panel.childCount > 0:
            for i in range(panel.childCount):
                c = panel.getChildAtIndex(i)
                try:
                    said = c.queryText().getText(0, -1)
                except NotImplementedError:
                    said = c.description
                print("%s|%s|%s" % (c.getRoleName(), c.name, said))
            sys.exit(0)
    time.sleep(0.2)
sys.exit(3)
)";

struct Desktop {
    test::TempDir dir;
    std::unique_ptr<test::Xvfb> x;
    std::unique_ptr<test::Process> bus;
    std::unique_ptr<test::Process> a11y;
    std::string busAddress;
};

Desktop* g_desktop = nullptr;

TEST(SkyPanelAtSpi, EverySatelliteIsReadAsText) {
    ASSERT_NE(g_desktop, nullptr);
    ManualTimers timers;
    PollPortWaiter waiter;
    RecordingMessages messages;
    RecordingCursors cursors;
    TGps gps(GpsPlatform{timers, waiter, messages, cursors});
    gps.receive(test::secondOf("sky-nmea410.nmea", 3));

    SkyPanel panel(nullptr);
    panel.open(gps);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    const std::string script = g_desktop->dir.file("reader.py");
    test::writeFile(script, kReader);
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"), {QString::fromStdString(script), QString::number(QCoreApplication::applicationPid())});
    ASSERT_TRUE(reader.waitForStarted(10000));
    // The reader's questions are answered by this process's event loop.
    QElapsedTimer clock;
    clock.start();
    while (reader.state() != QProcess::NotRunning && clock.elapsed() < 60000) QTest::qWait(20);
    if (reader.state() != QProcess::NotRunning) reader.kill();
    const QString err = QString::fromUtf8(reader.readAllStandardError());
    ASSERT_EQ(reader.exitCode(), 0) << err.toStdString();
    const QStringList lines = QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);

    QStringList satellites;
    QStringList texts;
    for (const QString& line : lines) {
        const QStringList f = line.split(QLatin1Char('|'));
        ASSERT_EQ(f.size(), 3) << line.toStdString();
        (f[1] == QLatin1String("Modo") || f[1] == QLatin1String("DOP") || f[1] == QLatin1String("Error") ? texts
                                                                                                              : satellites)
            << f[1] + QLatin1String(": ") + f[2];
    }
    ASSERT_EQ(satellites.size(), 42) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(satellites.front(), QString::fromUtf8("GPS 2: elevación 67º, azimut 312º, señal 45 dB-Hz, en el fix"));
    EXPECT_TRUE(satellites.contains(QString::fromUtf8("GLONASS 10: elevación 7º, azimut 245º, sin señal, fuera del fix")));
    EXPECT_TRUE(satellites.contains(QString::fromUtf8("SBAS 136: elevación 41º, azimut 139º, señal 36 dB-Hz, fuera del fix")));
    EXPECT_TRUE(satellites.contains(QString::fromUtf8("BeiDou 29: elevación 61º, azimut 330º, señal 43 dB-Hz, en el fix")));
    EXPECT_EQ(texts, QStringList({QString::fromUtf8("Modo: 3D · Rumbo 12.4º · 23/42 sat"),
                                  QStringLiteral("DOP: PDOP 1.21 HDOP 0.62 VDOP 1.04"),
                                  QStringLiteral("Error: Error (m): lat 1.4 lon 1.1 alt 2.3")}));
}

}  // namespace
}  // namespace zentrav

// A private X server, session bus and accessibility bus for the whole binary, started before the
// application so that Qt's bridge finds them.
int main(int argc, char** argv) {
    using namespace zentrav;
    testing::InitGoogleTest(&argc, argv);
    Desktop desktop;
    desktop.x = std::make_unique<test::Xvfb>("640x480x24");
    if (!desktop.x->ok()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    const std::string socket = desktop.dir.file("bus");
    desktop.busAddress = "unix:path=" + socket;
    desktop.bus = std::make_unique<test::Process>(
        "/usr/bin/dbus-daemon", std::vector<std::string>{"--session", "--nofork", "--address=" + desktop.busAddress});
    struct stat st {};
    for (int k = 0; k < 100 && stat(socket.c_str(), &st) != 0; ++k) QTest::qSleep(50);
    if (stat(socket.c_str(), &st) != 0) {
        std::fprintf(stderr, "the session bus did not start\n");
        return 1;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", desktop.busAddress.c_str(), 1);
    setenv("DISPLAY", desktop.x->name().c_str(), 1);
    // The accessibility bus's socket goes to the test's own folder, not to the user's.
    setenv("XDG_RUNTIME_DIR", desktop.dir.path().c_str(), 1);
    desktop.a11y = std::make_unique<test::Process>("/usr/libexec/at-spi-bus-launcher", std::vector<std::string>{"--launch-immediately"});
    QTest::qSleep(500);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    setenv("NO_AT_BRIDGE", "0", 1);
    g_desktop = &desktop;
    int result = 0;
    {
        QApplication app(argc, argv);
        kitSettings().screen = nullptr;
        result = RUN_ALL_TESTS();
    }
    g_desktop = nullptr;
    // Asked to end, the launcher ends the accessibility bus it started (killed, it would leave it).
    desktop.a11y->kill(SIGTERM);
    desktop.a11y->wait(5000);
    desktop.bus->kill(SIGTERM);
    desktop.bus->wait(5000);
    return result;
}
