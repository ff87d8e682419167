// SPDX-License-Identifier: GPL-3.0-or-later
// The sky panel on the offscreen platform, over a GPS window on the pocket screen, with the sky of
// a recorded receiver (tests/gps/fixtures/sky-nmea410.nmea): its picture, what a screen reader
// reads of it, a repaint only when the sky changed, and its ways to close.
#include "screens/skypanel.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTest>

#include <fstream>
#include <map>

#include "gps/tgps.h"
#include "kit/controls.h"
#include "kit/qtext.h"
#include "kit/screen.h"
#include "kit/settings.h"
#include "kit/units.h"
#include "kit/window.h"
#include "support/paints.h"
#include "support/receiver.h"
#include "support/recording.h"

namespace zentrav {
namespace {

// A second of the recording of a GPS, GLONASS, Galileo and BeiDou receiver.
std::string secondOf(int second) { return test::secondOf("sky-nmea410.nmea", second); }

using Receiver = test::HandReceiver;

using test::Paints;

// Each test starts from a pocket-sized top-level widget registered as the kit's screen, a GPS
// window shown on it, and a sky panel made as that window's child. A test feeds the hand receiver
// seconds of the recording, then opens or refreshes the panel with it.
class SkyPanelTest : public testing::Test {
protected:
    // The pocket screen is shown, exposed and registered in the settings before the GPS window and
    // the panel are made on it.
    void SetUp() override {
        screen.resize(kScreenWidthPx, kScreenHeightPx);
        screen.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
        kitSettings().screen = &screen;
        gpsWindow = new Window(QStringLiteral("Zentrav GPS"));
        gpsWindow->showWindow();
        // The panel is a child of the GPS window, so deleting the window deletes the panel too;
        // the last test relies on this.
        panel = new SkyPanel(gpsWindow);
    }
    // If a test has already deleted the window, the QPointer gives null and the delete does
    // nothing. The settings stop pointing at this fixture's screen, which is destroyed with the
    // fixture.
    void TearDown() override {
        delete gpsWindow.data();
        kitSettings().screen = nullptr;
    }
    // The second is received before opening, so the panel opens on that sky; processing events
    // lets the show and paint events run before the test looks.
    void openWithSecond(int second) {
        receiver.gps.receive(secondOf(second));
        panel->open(receiver.gps);
        QApplication::processEvents();
    }

    QWidget screen;
    // Both are QPointers so that they read null once their widget is gone.
    QPointer<Window> gpsWindow;
    QPointer<SkyPanel> panel;
    Receiver receiver;
};

// The picture kept in tests/screens/fixtures; ZENTRAV_WRITE_PICTURES=DIR writes the one drawn now
// there instead, to be looked at and kept.
TEST_F(SkyPanelTest, DrawsTheRecordedSkyOnThePocketScreen) {
    openWithSecond(3);
    EXPECT_EQ(topPanel(), panel.data());
    EXPECT_EQ(panelFrameGeometry(panel), screen.rect()) << "the panel and its title bar cover the pocket screen";
    // Both images are turned into one format before comparing, so pixel() compares like with like.
    const QImage drawn = screen.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString kept = QStringLiteral(ZENTRAV_SOURCE_DIR "/tests/screens/fixtures/skypanel-3d.png");
    // With the variable set, the drawn picture is written to that folder and the comparison is
    // skipped.
    if (const QByteArray dir = qgetenv("ZENTRAV_WRITE_PICTURES"); !dir.isEmpty()) {
        ASSERT_TRUE(drawn.save(QString::fromLocal8Bit(dir) + QStringLiteral("/skypanel-3d.png")));
        GTEST_SKIP() << "picture written";
    }
    QImage expected;
    ASSERT_TRUE(expected.load(kept)) << kept.toStdString();
    expected = expected.convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(drawn.size(), expected.size());
    // Every differing pixel is counted, and only the first one is kept. `differing++ == 0` is true
    // only at the first mismatch: mismatches at (3,0) and (5,2) give first = (3,0) and differing =
    // 2.
    int differing = 0;
    QPoint first;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, y) != expected.pixel(x, y) && differing++ == 0) first = QPoint(x, y);
    if (differing) {
        // Left in the temporary folder to be looked at.
        const QString path = QDir::temp().filePath(QStringLiteral("skypanel-3d-drawn.png"));
        drawn.save(path);
        ADD_FAILURE() << differing << " pixels differ from " << kept.toStdString() << ", the first at " << first.x()
                      << "," << first.y() << "; drawn: " << path.toStdString();
    }
}

TEST_F(SkyPanelTest, AScreenReaderReadsEverySatellite) {
    openWithSecond(3);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(panel);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), "CIELO");
    std::vector<std::pair<std::string, std::string>> read;
    std::map<std::string, std::string> lines;
    for (int i = 0; i < a->childCount(); ++i) {
        QAccessibleInterface* child = a->child(i);
        // Invisible children are not read, as a screen reader would skip them.
        if (!child || child->state().invisible) continue;
        const std::string name = bytesOf(child->text(QAccessible::Name));
        const std::string description = bytesOf(child->text(QAccessible::Description));
        // Labels are the text lines, kept by their name with their value. Every other child is a
        // satellite, kept as name and description in the panel's order.
        if (qobject_cast<Label*>(child->object())) lines[name] = bytesOf(child->text(QAccessible::Value));
        else read.emplace_back(name, description);
    }
    ASSERT_EQ(read.size(), 42u) << "one child per satellite in view";
    EXPECT_EQ(read.front(), std::make_pair(std::string("GPS 2"), std::string("elevaci\xf3n 67\xba, azimut 312\xba, se\xf1"
                                                                              "al 45 dB-Hz, en el fix")));
    const auto has = [&read](const std::string& name, const std::string& description) {
        return std::find(read.begin(), read.end(), std::make_pair(name, description)) != read.end();
    };
    EXPECT_TRUE(has("SBAS 123", "elevaci\xf3n 39\xba, azimut 161\xba, se\xf1" "al 39 dB-Hz, fuera del fix"));
    EXPECT_TRUE(has("GLONASS 10", "elevaci\xf3n 7\xba, azimut 245\xba, sin se\xf1" "al, fuera del fix"));
    EXPECT_TRUE(has("Galileo 24", "elevaci\xf3n 58\xba, azimut 45\xba, se\xf1" "al 46 dB-Hz, en el fix"));
    EXPECT_TRUE(has("BeiDou 30", "elevaci\xf3n 9\xba, azimut 10\xba, se\xf1" "al 25 dB-Hz, fuera del fix"));
    // The order of the children is checked at both ends: GPS 2 first, GLONASS 24 last.
    EXPECT_EQ(read.back().first, "GLONASS 24");
    // A reader hears each line with its blanks run together.
    EXPECT_EQ(lines["Modo"], "3D \xb7 Rumbo 12.4\xba \xb7 23/42 sat");
    EXPECT_EQ(lines["DOP"], "PDOP 1.21 HDOP 0.62 VDOP 1.04");
    EXPECT_EQ(lines["Error"], "Error (m): lat 1.4 lon 1.1 alt 2.3");
}

TEST_F(SkyPanelTest, RepaintsOnlyWhenTheSkyChanges) {
    openWithSecond(3);
    Paints paints;
    panel->installEventFilter(&paints);
    // The panel's change counter before refreshing with the same receiver state; repeated
    // refreshes must neither raise it nor cause any paint event.
    const int changes = panel->changes();
    for (int k = 0; k < 3; ++k) {
        panel->refresh(receiver.gps);
        QApplication::processEvents();
    }
    EXPECT_EQ(panel->changes(), changes);
    EXPECT_EQ(paints.count, 0) << "the same sky is not drawn again";
    // The next second: new signals, a new course.
    receiver.gps.receive(secondOf(4));
    panel->refresh(receiver.gps);
    QApplication::processEvents();
    EXPECT_EQ(panel->changes(), changes + 1);
    EXPECT_GE(paints.count, 1);
    // After the refresh, the sky the panel shows equals the receiver's current sky.
    EXPECT_EQ(panel->shown(), receiver.gps.sky());
}

TEST_F(SkyPanelTest, BeforeAnySkyAndWithoutFix) {
    // Opened before any sentence, the panel shows dashes for mode, course and DOPs, and an empty
    // error line.
    panel->open(receiver.gps);
    EXPECT_EQ(SkyPanel::modeLine(panel->shown()), "Modo -  \xb7  Rumbo -");
    EXPECT_EQ(SkyPanel::dopLine(panel->shown()), "PDOP -  HDOP -  VDOP -");
    EXPECT_EQ(SkyPanel::errorLine(panel->shown()), "");
    // Second 0 of the recording has no fix: the lines show "Sin fix", 0 of 42 satellites in use,
    // DOPs of 99.99 and dashes for each error.
    receiver.gps.receive(secondOf(0));
    panel->refresh(receiver.gps);
    EXPECT_EQ(SkyPanel::modeLine(panel->shown()), "Sin fix  \xb7  Rumbo -  \xb7  0/42 sat");
    EXPECT_EQ(SkyPanel::dopLine(panel->shown()), "PDOP 99.99  HDOP 99.99  VDOP 99.99");
    EXPECT_EQ(SkyPanel::errorLine(panel->shown()), "Error (m): lat -  lon -  alt -");
}

TEST_F(SkyPanelTest, EscapeClosesItAndTheGpsWindowTakesItsPlace) {
    openWithSecond(3);
    bool closed = false;
    QObject::connect(panel, &SkyPanel::closed, [&closed] { closed = true; });
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    // Escape goes to the widget holding the focus, or to the panel itself when nothing has it.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : panel.data(), Qt::Key_Escape);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(topPanel(), gpsWindow.data());
    EXPECT_TRUE(gpsWindow->isEnabled());
    // Open again, then the GPS window goes: the panel goes with it.
    panel->open(receiver.gps);
    EXPECT_EQ(topPanel(), panel.data());
    delete gpsWindow.data();
    EXPECT_TRUE(panel.isNull());
}

}  // namespace
}  // namespace zentrav
