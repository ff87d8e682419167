// SPDX-License-Identifier: GPL-3.0-or-later
// The panel "RUMBO" over the GPS screen and the new square, on the offscreen platform with a
// pseudo-terminal playing a receiver that drives north-east out of Madrid: the panel opened and
// its target typed by keystrokes, its figures against GeographicLib's geodesics, blank and grey
// without a fix, a wrong target refused, the target remembered in the settings file, redrawn only
// on change; and the sound and the status line's notice once per crossing of a square's edge, not
// at every fix nor at a fix that jitters across it, and not for the first fix.
#include "screens/rumbopanel.h"

#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "geo/extlocator.h"
#include "gps/nmea.h"
#include "gps/squares.h"
#include "gps/tgps.h"
#include "kit/controls.h"
#include "kit/maskededit.h"
#include "kit/screen.h"
#include "kit/settings.h"
#include "kit/units.h"
#include "kit/window.h"
#include "screens/gps.h"
#include "support/boxes.h"
#include "support/paints.h"
#include "support/pty.h"
#include "support/tempdir.h"

namespace zentrav {
namespace {

using GeographicLib::Geodesic;

// The centre of JN11CK (the target of these tests): 41 deg + K (10/24) + half of 1/24 north,
// 2 deg + C (2/12) + half of 1/12 east.
constexpr double kTargetLat = 41 + 10.0 / 24 + 1.0 / 48;
constexpr double kTargetLon = 2 + 2.0 / 12 + 1.0 / 24;

// The edge between IN80DK and IN80EK, east of Madrid.
constexpr double kEdgeLat = 40.427;
constexpr double kEdgeLon = -4 + 4.0 / 12;

GeoPoint offEdge(double metres) {
    double lat = 0, lon = 0, azi = 0;
    Geodesic::WGS84().Direct(kEdgeLat, kEdgeLon, 90, metres, lat, lon, azi);
    return {lat, lon};
}

// ddmm.mmmm,H as a receiver sends an angle.
std::string nmeaAngle(double deg, int width, char positive, char negative) {
    const double a = std::fabs(deg);
    const int whole = static_cast<int>(a);
    char out[32];
    std::snprintf(out, sizeof out, "%0*d%07.4f,%c", width, whole, (a - whole) * 60, deg < 0 ? negative : positive);
    return out;
}

// A receiver's second: GGA and RMC at a position, `knots` over ground on `course`.
std::string fixAt(int second, GeoPoint p, int quality = 1, const char* knots = "012.0", const char* course = "045.0") {
    char time[16];
    std::snprintf(time, sizeof time, "12%02d%02d", second / 60 % 60, second % 60);
    const std::string pos = nmeaAngle(p.lat, 2, 'N', 'S') + "," + nmeaAngle(p.lon, 3, 'E', 'W');
    return nmeaSentence("GPGGA," + std::string(time) + "," + pos + "," + std::to_string(quality) + ",08,0.9,667.0,M,51.2,M,,") +
           nmeaSentence("GPRMC," + std::string(time) + ",A," + pos + "," + knots + "," + course + ",150526,,");
}

// The figures GeographicLib gives from a position to the target: "524.3 km  284.1º" as the panel
// writes them.
std::string geodesicText(double lat, double lon) {
    double s12 = 0, azi1 = 0, azi2 = 0;
    Geodesic::WGS84().Inverse(lat, lon, kTargetLat, kTargetLon, s12, azi1, azi2);
    double bearing = std::round((azi1 < 0 ? azi1 + 360 : azi1) * 10) / 10;
    if (bearing >= 360) bearing -= 360;
    char out[64];
    std::snprintf(out, sizeof out, "%.1f km  %.1f\xba", s12 / 1000, bearing);
    return out;
}

// The first number of a text ("4.44 km hacia IN80EK" gives 4.44).
double leadingNumber(const std::string& text) {
    double v = NAN;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

using test::Paints;

class RumboPanelTest : public testing::Test {
protected:
    // The program's pocket screen, as the real main window holds the GPS window and its panels.
    void SetUp() override {
        // A settings file of each test's own: no target kept by another test.
        xdg_ = std::make_unique<test::ScopedEnv>("XDG_CONFIG_HOME", config_.path());
        pocket.resize(kScreenWidthPx, kScreenHeightPx);
        pocket.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pocket));
        kitSettings().screen = &pocket;
        ASSERT_NE(openGps(), nullptr);
    }
    void TearDown() override {
        if (window) {
            window->close();
            delete window.data();
        }
        kitSettings().screen = nullptr;
        QThreadPool::globalInstance()->waitForDone();
        xdg_.reset();
    }
    Window* openGps() {
        GPS();
        window = qobject_cast<Window*>(topPanel());
        if (window) window->setAttribute(Qt::WA_DeleteOnClose, false);
        return window;
    }
    QPushButton* button(const char* caption) {
        for (auto* b : window->findChildren<QPushButton*>())
            if (b->text() == QLatin1String(caption)) return b;
        return nullptr;
    }
    GpsScreen& screen() { return *window->findChild<GpsScreen*>(); }
    TGps& gps() { return screen().receiver(); }
    RumboPanel* panel() { return pocket.findChild<RumboPanel*>(); }
    MaskedEdit* targetField() { return panel()->findChild<MaskedEdit*>(); }
    // A figure of the panel by its name: "Paso corto", "Paso largo", "Locator", "Borde".
    Label* figure(const char* name) {
        for (auto* l : panel()->findChildren<Label*>())
            if (l->accessibleName() == QLatin1String(name)) return l;
        return nullptr;
    }
    std::string statusLine(int n) {
        std::string text;
        for (auto* l : window->findChildren<Label*>())
            if (l->accessibleName() == "Estado") text = l->bytes() + "\n";
        for (int i = 1; i < n; ++i) text.erase(0, text.find('\n') + 1);
        return text.substr(0, text.find('\n'));
    }
    // Connects the screen to a pseudo-terminal.
    void connect(test::Pty& pty) {
        com4_ = std::make_unique<test::ScopedEnv>("ZENTRAV_COM4", pty.path());
        QTest::mouseClick(button("CONECTAR"), Qt::LeftButton);
    }
    // Sends one second and waits until the screen has decoded both its sentences: the time of its
    // GGA, the speed of its RMC (knots times 1.85, to three decimals more).
    void send(test::Pty& pty, int second, GeoPoint p, int quality = 1, const char* knots = "012.0") {
        pty.send(fixAt(second, p, quality, knots));
        char time[16], speed[32];
        std::snprintf(time, sizeof time, "12:%02d:%02d", second / 60 % 60, second % 60);
        std::snprintf(speed, sizeof speed, "%.3f", std::atof(knots) * 1.85);
        ASSERT_TRUE(test::waitFor([&] { return gps().cTime == std::string(time) && gps().cSpeed == std::string(speed); }))
            << "second " << second;
        QApplication::processEvents();
    }
    // RUMBO pressed from the keyboard: the button takes the focus, Space presses it.
    void openPanelByKeys() {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&pocket));
        button("RUMBO")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button("RUMBO"), Qt::Key_Space);
        ASSERT_NE(panel(), nullptr);
        ASSERT_EQ(topPanel(), panel());
        ASSERT_EQ(QApplication::focusWidget(), targetField())
            << "the panel opens in its target field, not in "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing") << " "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName().toStdString() : "");
    }

    test::TempDir config_;
    std::unique_ptr<test::ScopedEnv> xdg_;
    QWidget pocket;
    QPointer<Window> window;
    std::unique_ptr<test::ScopedEnv> com4_;
};

TEST_F(RumboPanelTest, TheFiguresFromTheFixAgainstTheGeodesic) {
    test::Pty pty;
    connect(pty);
    const GeoPoint madrid{40.4168, -3.7038};
    send(pty, 0, madrid);
    openPanelByKeys();
    EXPECT_EQ(figure("Paso corto")->bytes(), "") << "no target yet";
    EXPECT_EQ(figure("Locator")->bytes(), "IN80DK50");
    int drawings = panel()->mapDrawings();
    EXPECT_EQ(drawings, 1) << "the map of the station alone";
    ASSERT_TRUE(test::typeKeys(QStringLiteral("jn11ck\n")));
    EXPECT_EQ(panel()->target(), "JN11CK");
    EXPECT_EQ(panel()->mapDrawings(), ++drawings) << "the map drawn again with the path to the target";

    // The position as the receiver gave it (to 0.0001 minute), to the centre of JN11CK.
    const double lat = gps().nLat, lon = gps().nLong;
    EXPECT_EQ(figure("Paso corto")->bytes(), geodesicText(lat, lon));
    double s12 = 0, azi1 = 0, azi2 = 0;
    Geodesic::WGS84().Inverse(lat, lon, kTargetLat, kTargetLon, s12, azi1, azi2);
    // The long path: the bearing turned round, and with the short path the whole great ellipse
    // (between a meridian's 40007.863 km and the equator's 40075.017 km).
    const std::string longPath = figure("Paso largo")->bytes();
    char longBearing[32];
    std::snprintf(longBearing, sizeof longBearing, "  %.1f\xba", std::round((azi1 + 180) * 10) / 10);
    EXPECT_EQ(longPath.substr(longPath.find("  ")), longBearing) << longPath;
    const double round = leadingNumber(longPath) + s12 / 1000;
    EXPECT_GT(round, 40007.8) << longPath;
    EXPECT_LT(round, 40075.1) << longPath;

    // The edge ahead along the course (45 degrees at 12 knots): where the geodesic leaves IN80DK.
    const GeographicLib::GeodesicLine line = Geodesic::WGS84().Line(lat, lon, 45);
    double inside = 0, outside = 20000;
    for (int i = 0; i < 60; ++i) {
        const double mid = (inside + outside) / 2;
        double plat = 0, plon = 0;
        line.Position(mid, plat, plon);
        (locatorOf(plat, plon, 6) == "IN80DK" ? inside : outside) = mid;
    }
    const std::string edge = figure("Borde")->bytes();
    EXPECT_NEAR(leadingNumber(edge), inside / 1000, 0.0051 + 0.005) << edge;
    EXPECT_EQ(edge.substr(edge.find(" km")), " km hacia IN80EK");

    // Where the station stands still, and elsewhere.
    const struct {
        const char* name;
        GeoPoint at;
        const char* knots;
        const char* locator;
        const char* edge;  // nullptr: a distance
        bool drawn;        // the map drawn again
    } cases[] = {
        {"standing still", madrid, "001.0", "IN80DK50", "parado", false},
        {"Paris", {48.8582, 2.2945}, "000.0", "JN18DU55", "parado", true},
        {"Sydney, moving", {-33.8688, 151.2093}, "020.0", "QF56OD51", nullptr, true},
        {"west of Greenwich", {51.5, -0.125}, "000.0", "IO91WM50", "parado", true},
    };
    int second = 1;
    for (const auto& c : cases) {
        send(pty, second++, c.at, 1, c.knots);
        EXPECT_EQ(figure("Paso corto")->bytes(), geodesicText(gps().nLat, gps().nLong)) << c.name;
        EXPECT_EQ(figure("Locator")->bytes(), c.locator) << c.name;
        if (c.edge) {
            EXPECT_EQ(figure("Borde")->bytes(), c.edge) << c.name;
        } else {
            EXPECT_GT(leadingNumber(figure("Borde")->bytes()), 0) << c.name << ": " << figure("Borde")->bytes();
        }
        EXPECT_TRUE(figure("Locator")->isEnabled()) << c.name;
        EXPECT_EQ(panel()->mapDrawings(), drawings += c.drawn) << c.name;
    }
    QTest::keyClick(targetField(), Qt::Key_Escape);
    EXPECT_FALSE(panel()->isVisible()) << "Escape closes the panel";
    EXPECT_EQ(topPanel(), window.data()) << "and only the panel";
}

TEST_F(RumboPanelTest, WithoutAFixTheFiguresAreBlankAndGrey) {
    test::TempDir config;
    test::ScopedEnv xdg("XDG_CONFIG_HOME", config.path());
    std::filesystem::create_directories(config.file("zentrav"));
    test::writeFile(config.file("zentrav/zentrav.conf"), "[rumbo]\ntarget=JN11CK\n");
    test::Pty pty;
    connect(pty);
    openPanelByKeys();
    EXPECT_EQ(targetField()->text(), "JN11CK    ") << "the target kept";
    const auto blankAndGrey = [&](const char* when) {
        for (const char* name : {"Paso corto", "Paso largo", "Locator", "Borde"}) {
            EXPECT_EQ(figure(name)->bytes(), "") << when << ": " << name;
            EXPECT_FALSE(figure(name)->isEnabled()) << when << ": " << name;
        }
    };
    blankAndGrey("connected, nothing received");
    send(pty, 0, offEdge(-500));
    EXPECT_EQ(figure("Paso corto")->bytes(), geodesicText(gps().nLat, gps().nLong));
    EXPECT_TRUE(figure("Paso corto")->isEnabled());
    // The receiver loses its fix.
    send(pty, 1, offEdge(-500), 0);
    blankAndGrey("a GGA without fix");
    send(pty, 2, offEdge(-480));
    EXPECT_NE(figure("Locator")->bytes(), "");
    // The link lost: the last figures stay, grey.
    const std::string figures = figure("Paso corto")->bytes();
    for (int read = 0; read <= kGpsRetryLimit + 1; ++read) gps().receive({});
    screen().refreshTimer()->stop();
    panel()->refresh(gps(), screen().stale());
    EXPECT_EQ(figure("Paso corto")->bytes(), figures);
    EXPECT_FALSE(figure("Paso corto")->isEnabled());
}

TEST_F(RumboPanelTest, AWrongTargetIsRefusedAndARightOneKept) {
    test::TempDir config;
    test::ScopedEnv xdg("XDG_CONFIG_HOME", config.path());
    openPanelByKeys();
    const struct {
        const char* typed;
        bool accepted;
        const char* target;  // the target after it
    } cases[] = {
        {"JN1\n", false, ""},           // three characters
        {"SJ11\n", false, ""},          // S is no longitude field
        {"jn11cy\n", false, ""},        // Y is no subsquare
        {"jn11ck12az\n", false, ""},    // Z is no extended subsquare
        {"jn\n", true, "JN"},
        {"IO91WM00IX", true, "IO91WM00IX"},  // ten characters move on by themselves
        {"jn11ck\n", true, "JN11CK"},
    };
    for (const auto& c : cases) {
        test::BoxAnswerer boxes;
        targetField()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(test::typeKeys(QString::fromLatin1(c.typed))) << c.typed;
        QTest::qWait(50);
        if (c.accepted) {
            EXPECT_TRUE(boxes.seen().empty()) << c.typed;
        } else {
            ASSERT_TRUE(test::waitFor([&] { return !boxes.seen().empty(); })) << c.typed;
            EXPECT_EQ(boxes.seen()[0].text, "Locator erroneo") << c.typed;
            EXPECT_EQ(QApplication::focusWidget(), targetField()) << c.typed << ": the focus stays";
        }
        if (c.accepted) {
            EXPECT_EQ(panel()->target(), c.target) << c.typed;
        }
    }
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_NE(test::readFile(config.file("zentrav/zentrav.conf")).find("[rumbo]\ntarget=JN11CK\n"), std::string::npos)
        << test::readFile(config.file("zentrav/zentrav.conf"));

    // A new GPS screen's panel opens with it; a text there that is no locator is left out.
    window->close();
    delete window.data();
    ASSERT_NE(openGps(), nullptr);
    openPanelByKeys();
    EXPECT_EQ(panel()->target(), "JN11CK");
    EXPECT_EQ(targetField()->text(), "JN11CK    ");
    window->close();
    delete window.data();
    test::writeFile(config.file("zentrav/zentrav.conf"), "[rumbo]\ntarget=JN11CY\n");
    ASSERT_NE(openGps(), nullptr);
    openPanelByKeys();
    EXPECT_EQ(panel()->target(), "");
    EXPECT_EQ(targetField()->text(), "          ");
}

TEST_F(RumboPanelTest, ANewSquareSoundsAndIsToldOncePerCrossing) {
    int sounds = 0;
    screen().setSound([&sounds] { ++sounds; });
    test::Pty pty;
    connect(pty);
    openPanelByKeys();
    ASSERT_TRUE(test::typeKeys(QStringLiteral("jn11ck\n")));
    // West of the edge, then jittering across it (a few metres each way), then on across.
    const double metresEast[] = {-60, -40, -20, 3, -2, 4, -3, 6, 14, 30, 50, 70};
    int second = 0;
    std::vector<int> soundsAt;
    int drawings = 0;
    for (const double m : metresEast) {
        send(pty, second, offEdge(m));
        if (second == 0) drawings = panel()->mapDrawings();
        soundsAt.push_back(sounds);
        ++second;
        if (m < 14) {
            EXPECT_EQ(statusLine(3).find("Nuevo cuadrado"), std::string::npos) << m << " m: " << statusLine(3);
        }
    }
    EXPECT_EQ(soundsAt, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1})) << "one sound, at 14 m, the second fix in IN80EK";
    EXPECT_EQ(statusLine(3), "Nuevo cuadrado IN80EK");
    EXPECT_EQ(panel()->mapDrawings(), drawings) << "the map is not drawn again for a few metres";
    EXPECT_EQ(figure("Locator")->bytes().substr(0, 6), "IN80EK");
    // The same fix again (the receiver standing still) changes nothing on the panel.
    Paints paints;
    for (Label* l : panel()->findChildren<Label*>()) l->installEventFilter(&paints);
    const int changes = panel()->changes();
    send(pty, second++, offEdge(70));
    send(pty, second++, offEdge(70));
    QApplication::processEvents();
    EXPECT_EQ(panel()->changes(), changes);
    EXPECT_EQ(paints.count, 0) << "nothing drawn again";
    EXPECT_EQ(sounds, 1);
    // Dead reckoning keeps its word; once the fix's age is shown, the line keeps its 40 characters
    // without it while it tells of the square.
    send(pty, second++, offEdge(80), 6);
    EXPECT_EQ(statusLine(3), "Estimada \xb7 Nuevo cuadrado IN80EK");
    QTest::qWait(2100);
    UPDATECONTROLS(*window, *screen().refreshTimer());
    EXPECT_EQ(statusLine(3), "Estimada \xb7 Nuevo cuadrado IN80EK") << "not \"... \xb7 hace 2 s\", 43 characters";
}

TEST_F(RumboPanelTest, TheFirstFixAfterConnectingIsNotANewSquare) {
    int sounds = 0;
    screen().setSound([&sounds] { ++sounds; });
    test::Pty pty;
    connect(pty);
    for (int second = 0; second < 3; ++second) send(pty, second, offEdge(500 + 10 * second));
    EXPECT_EQ(sounds, 0);
    EXPECT_EQ(statusLine(3).find("Nuevo"), std::string::npos) << statusLine(3);
    EXPECT_EQ(statusLine(3).rfind("Fix \xb7 ", 0), 0u) << statusLine(3);
}

}  // namespace
}  // namespace zentrav
