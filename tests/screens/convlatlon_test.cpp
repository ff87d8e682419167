// SPDX-License-Identifier: GPL-3.0-or-later
// The coordinate conversion screen driven by real keystrokes and taps on the offscreen platform:
// what its nine fields show after each kind of entry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <iterator>
#include <vector>

#include "kit/dialog.h"
#include "kit/maskededit.h"
#include "kit/messagebox.h"
#include "kit/settings.h"
#include "screens/convlatlon.h"
#include "support/boxes.h"

namespace zentrav {
namespace {

constexpr int kFields[] = {ConvLatLon::kLatGra, ConvLatLon::kLatMin, ConvLatLon::kLatSeg,
                           ConvLatLon::kLonGra, ConvLatLon::kLonMin, ConvLatLon::kLonSeg,
                           ConvLatLon::kLat,    ConvLatLon::kLon,    ConvLatLon::kLoc};

// What the fields show, in the order latitude d m s, longitude d m s, decimal lat, lon, locator.
QStringList shown(ConvLatLon& screen) {
    QStringList texts;
    for (int id : kFields) texts << screen.dialog().edit(id)->text();
    return texts;
}

const QStringList kOpening = {" 39", " 26", "15.00", "   2", " 47", "30.00", " 39.437500", "   2.791667", "      "};

// A tap at the left end of a field, then keys. The tap leaves the field that had the focus (the
// latitude degrees at opening), whose action computes the locator.
struct Step {
    int field;
    QString keys;
};

class ConvLatLonScreen : public testing::Test {
protected:
    void SetUp() override { kitSettings().confirmMode = false; }
    void open(ConvLatLon& screen) {
        screen.dialog().open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&screen.dialog()));
    }
    void run(ConvLatLon& screen, const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            MaskedEdit* field = screen.dialog().edit(s.field);
            QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(3, field->height() / 2));
            QApplication::processEvents();
            ASSERT_TRUE(test::typeKeys(s.keys)) << s.keys.toStdString();
        }
        QApplication::processEvents();
    }
};

TEST_F(ConvLatLonScreen, EachEntryKeepsTheThreeFormsInStep) {
    const struct {
        const char* name;
        std::vector<Step> steps;
        QStringList fields;
    } cases[] = {
        {"opening values", {}, kOpening},
        {"leaving the seconds unchanged computes the locator", {{4003, "\t"}},
         {" 39", " 26", "15.00", "   2", " 47", "30.00", " 39.437500", "   2.791667", "JM19JK"}},
        {"locator typed", {{4011, "IN80\t"}, {4011, "JM19JK"}},
         {" 39", " 26", "15.00", "   2", " 47", "30.00", " 39.437500", "   2.791667", "JM19JK"}},
        {"locator typed in lower case", {{4011, "IN80\t"}, {4011, "jm19jk"}},
         {" 39", " 26", "15.00", "   2", " 47", "30.00", " 39.437500", "   2.791667", "JM19JK"}},
        {"square completed, kept as typed", {{4011, "JM19  "}},
         {" 39", " 28", "45.00", "   2", " 57", "30.00", " 39.479167", "   2.958333", "JM19  "}},
        {"field completed, kept as typed", {{4011, "jm\x05\x7f\x7f\x7f\x7f\t"}},
         {" 35", " 28", "45.00", "  10", " 57", "30.00", " 35.479167", "  10.958333", "JM    "}},
        {"blank locator changes nothing", {{4001, "45\t"}, {4011, "\x05\x7f\x7f\x7f\x7f\x7f\x7f\t"}},
         {" 45", " 26", "15.00", "   2", " 47", "30.00", " 45.437500", "   2.791667", "      "}},
        {"south latitude", {{4001, "-3\t30\t0\t"}},
         {" -3", " 30", " 0.00", "   2", " 47", "30.00", " -3.500000", "   2.791667", "JI16JM"}},
        {"zero degrees is north", {{4001, "0\t30\t0\t"}},
         {"  0", " 30", " 0.00", "   2", " 47", "30.00", "  0.500000", "   2.791667", "JJ10JM"}},
        {"minus zero degrees is south", {{4001, "-0\t30\t0\t"}},
         {" -0", " 30", " 0.00", "   2", " 47", "30.00", " -0.500000", "   2.791667", "JI19JM"}},
        {"decimal fraction of a degree south", {{4007, "-0.5\t"}},
         {" -0", " 30", " 0.00", "   2", " 47", "30.00", " -0.500000", "   2.791667", "JI19JM"}},
        {"decimal with true minutes and seconds", {{4007, "39.01\t"}},
         {" 39", "  0", "36.00", "   2", " 47", "30.00", " 39.010000", "   2.791667", "JM19JA"}},
        {"latitude of 90", {{4007, "90\t"}},
         {" 90", "  0", " 0.00", "   2", " 47", "30.00", " 90.000000", "   2.791667", "JS10JA"}},
        // The antimeridian takes the locator of -180, the same meridian, where field A begins.
        {"longitude of 180", {{4008, "180\t"}},
         {" 39", " 26", "15.00", " 180", "  0", " 0.00", " 39.437500", " 180.000000", "AM09AK"}},
        {"longitude of 180 in degrees", {{4005, "0\t0\t"}, {4004, "180\t"}},
         {" 39", " 26", "15.00", " 180", "  0", " 0.00", " 39.437500", " 180.000000", "AM09AK"}},
        {"latitude of -90 in degrees", {{4002, "0\t0\t"}, {4001, "-90"}},
         {"-90", "  0", " 0.00", "   2", " 47", "30.00", "-90.000000", "   2.791667", "JA10JA"}},
        // A locator computed, not typed, is passed through: the position stays where it is.
        {"180, then Tab through every field", {{4008, "180" + QString(11, QLatin1Char('\t'))}},
         {" 39", " 26", "15.00", " 180", "  0", " 0.00", " 39.437500", " 180.000000", "AM09AK"}},
        // Latitude field S is accepted; its squares' centres lie beyond the pole: the pole it is.
        {"locator in latitude field S", {{4011, "JS19  "}},
         {" 90", "  0", " 0.00", "   2", " 57", "30.00", " 90.000000", "   2.958333", "JS19  "}},
        {"39.01, then Tab through the locator", {{4007, "39.01\t\t\t"}},
         {" 39", "  0", "36.00", "   2", " 47", "30.00", " 39.010000", "   2.791667", "JM19JA"}},
        // West of 99 degrees: four places for the longitude's degrees.
        {"-122 25 0 in the longitude row", {{4004, "-122\t25\t0\t"}},
         {" 39", " 26", "15.00", "-122", " 25", " 0.00", " 39.437500", "-122.416667", "CM89SK"}},
        {"-122.416667 in decimal degrees", {{4008, "-122.416667\t"}},
         {" 39", " 26", "15.00", "-122", " 25", " 0.00", " 39.437500", "-122.416667", "CM89SK"}},
        {"CM89SK typed", {{4011, "CM89SK"}},
         {" 39", " 26", "15.00", "-122", " 27", "30.00", " 39.437500", "-122.458333", "CM89SK"}},
        // Seconds that round to 60.00 carry into the minutes (and on into the degrees).
        {"39.449999 shows 39 27 0.00", {{4007, "39.449999\t"}},
         {" 39", " 27", " 0.00", "   2", " 47", "30.00", " 39.449999", "   2.791667", "JM19JK"}},
        {"-0.999999 carries into the degrees", {{4007, "-0.999999\t"}},
         {" -1", "  0", " 0.00", "   2", " 47", "30.00", " -0.999999", "   2.791667", "JI19JA"}},
        // Seconds "20.00" fill their field and move on by themselves: the Tab of habit after them
        // is taken as done, and the 5 goes where the user meant, into the longitude degrees.
        {"a Tab right after an automatic move", {{4003, "2000\t5\t"}},
         {" 39", " 26", "20.00", "   5", " 47", "30.00", " 39.438889", "   5.791667", "JM29VK"}},
    };
    for (const auto& c : cases) {
        RecordingMessages messages;
        ConvLatLon screen(messages);
        open(screen);
        run(screen, c.steps);
        EXPECT_EQ(shown(screen), c.fields) << c.name;
        EXPECT_TRUE(messages.boxes.empty()) << c.name << ": " << messages.boxes.front().text;
    }
}

TEST_F(ConvLatLonScreen, WrongLocatorIsRefusedAndKeepsTheFocus) {
    ConvLatLon screen(programMessages());
    open(screen);
    test::BoxAnswerer boxes;
    boxes.ignore(&screen.dialog());
    run(screen, {{4011, "SJ19\t"}});
    ASSERT_TRUE(test::waitFor([&] { return !boxes.seen().empty(); }));
    EXPECT_TRUE(test::waitFor([&] { return QApplication::focusWidget() == screen.dialog().edit(4011); }));
    QTest::qWait(50);
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].text, "Locator erroneo");
    EXPECT_EQ(boxes.seen()[0].title, "Stop");
    QStringList expected = kOpening;
    expected.last() = "SJ19  ";  // typed over the locator that leaving the degrees computed
    EXPECT_EQ(shown(screen), expected) << "no position comes from a wrong locator";
}

// A value beyond its range, typed and left (by Tab or by filling the field), shows a stop box in
// the program's words and keeps the focus in its field: the field shows what was typed, every
// other field what it showed before, and the position is what it was.
TEST_F(ConvLatLonScreen, ValuesBeyondTheirRangeAreRefusedAndKeepTheFocus) {
    const QString latitude = "Latitud fuera de rango (-90 a 90)";
    const QString longitude = "Longitud fuera de rango (-180 a 180)";
    const QString minutes = "Minutos fuera de rango (0 a 59)";
    const QString seconds = "Segundos fuera de rango (0 a 59.99)";
    const struct {
        const char* name;
        int field;
        QString keys;
        QString box;
        QString shows;  // the field left, after the box
    } cases[] = {
        {"latitude degrees 91", 4001, "91\t", latitude, " 91"},
        {"latitude degrees -91, the field filled", 4001, "-91", latitude, "-91"},
        {"latitude degrees 999, the field filled", 4001, "999", latitude, "999"},
        {"90 degrees, minutes still 26", 4001, "90\t", latitude, " 90"},
        {"latitude minutes 75", 4002, "75\t", minutes, " 75"},
        {"latitude minutes 60", 4002, "60\t", minutes, " 60"},
        {"latitude minutes -5", 4002, "-5\t", minutes, " -5"},
        {"latitude seconds 60", 4003, "60\t", seconds, "60.00"},
        {"latitude seconds 75.5", 4003, "75.5\t", seconds, "75.50"},
        {"longitude degrees 181", 4004, "181\t", longitude, " 181"},
        {"longitude degrees -999, the field filled", 4004, "-999", longitude, "-999"},
        {"180 degrees, minutes still 47", 4004, "180\t", longitude, " 180"},
        {"longitude minutes 60", 4005, "60\t", minutes, " 60"},
        {"longitude seconds 99.99", 4006, "99.99", seconds, "99.99"},
        {"decimal latitude 90.000001, the field filled", 4007, "90.000001", latitude, " 90.000001"},
        {"decimal latitude -91", 4007, "-91\t", latitude, "-91.000000"},
        {"decimal latitude 999.999999, the field filled", 4007, "999.999999", latitude, "999.999999"},
        {"decimal longitude 180.5", 4008, "180.5\t", longitude, " 180.500000"},
        {"decimal longitude -200", 4008, "-200\t", longitude, "-200.000000"},
    };
    for (const auto& c : cases) {
        ConvLatLon screen(programMessages());
        open(screen);
        test::BoxAnswerer boxes;
        boxes.ignore(&screen.dialog());
        run(screen, {{c.field, c.keys}});
        ASSERT_TRUE(test::waitFor([&] { return !boxes.seen().empty(); })) << c.name;
        MaskedEdit* field = screen.dialog().edit(c.field);
        EXPECT_TRUE(test::waitFor([&] { return QApplication::focusWidget() == field; })) << c.name;
        ASSERT_EQ(boxes.seen().size(), 1u) << c.name;
        EXPECT_EQ(boxes.seen()[0].text, c.box) << c.name;
        EXPECT_EQ(boxes.seen()[0].title, "Stop") << c.name;
        QStringList expected = kOpening;
        // The tap into any other field left the latitude degrees, which computed the locator.
        if (c.field != 4001) expected.last() = "JM19JK";
        const int index = static_cast<int>(std::find(std::begin(kFields), std::end(kFields), c.field) - kFields);
        expected[index] = c.shows;
        EXPECT_EQ(shown(screen), expected) << c.name;
        if (c.field <= ConvLatLon::kLonSeg) {
            EXPECT_EQ(screen.nLat.value(), 39.4375) << c.name << ": nothing computed";
            EXPECT_EQ(screen.nLon.value(), 2.7916666666666665) << c.name << ": nothing computed";
        }
    }
}

// Once refused, the value put right is taken as any other.
TEST_F(ConvLatLonScreen, ARefusedValuePutRightIsTaken) {
    ConvLatLon screen(programMessages());
    open(screen);
    test::BoxAnswerer boxes;
    boxes.ignore(&screen.dialog());
    run(screen, {{4002, "75\t"}});
    ASSERT_TRUE(test::waitFor([&] { return !boxes.seen().empty(); }));
    ASSERT_TRUE(test::waitFor([&] { return QApplication::focusWidget() == screen.dialog().edit(4002); }));
    ASSERT_TRUE(test::typeKeys("45\t"));
    QApplication::processEvents();
    EXPECT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), screen.dialog().edit(4003));
    EXPECT_EQ(shown(screen),
              QStringList({" 39", " 45", "15.00", "   2", " 47", "30.00", " 39.754167", "   2.791667", "JM19JS"}));
}

TEST_F(ConvLatLonScreen, ButtonsAndEscape) {
    {
        // "C&alcular" only takes the focus, which makes the field being edited do its work.
        ConvLatLon screen(programMessages());
        open(screen);
        run(screen, {{4007, "-0.5"}});
        QTest::mouseClick(screen.dialog().button(1), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(shown(screen)[0], " -0");
        EXPECT_TRUE(screen.dialog().isVisible());
        QTest::mouseClick(screen.dialog().button(2), Qt::LeftButton);
        EXPECT_FALSE(screen.dialog().isVisible()) << "\"&Cancelar\" closes";
    }
    {
        ConvLatLon screen(programMessages());
        open(screen);
        ASSERT_TRUE(test::typeKeys("\x1b"));
        EXPECT_FALSE(screen.dialog().isVisible()) << "Escape closes";
    }
}

}  // namespace
}  // namespace zentrav
