// The distance and bearing screen driven by real keystrokes and taps on the offscreen platform:
// the four result labels after each pair of locators, and the check of each field.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "kit/controls.h"
#include "kit/dialog.h"
#include "kit/maskededit.h"
#include "kit/messagebox.h"
#include "kit/settings.h"
#include "screens/caldisrum.h"
#include "support/boxes.h"

namespace zentrav {
namespace {

// Short path distance, short path bearing, long path distance, long path bearing.
QStringList results(CalDisRum& screen) {
    QStringList texts;
    for (int id : {CalDisRum::kShortDistance, CalDisRum::kShortBearing, CalDisRum::kLongDistance, CalDisRum::kLongBearing})
        texts << screen.dialog().label(id)->text();
    return texts;
}

QStringList labels(const char* shortKm, const char* shortDeg, const char* longKm, const char* longDeg) {
    const QString degree = QString::fromUtf8("\u00ba");
    return {QString(shortKm) + " Km", QString(shortDeg) + degree, QString(longKm) + " Km", QString(longDeg) + degree};
}

class CalDisRumScreen : public testing::Test {
protected:
    void SetUp() override { kitSettings().confirmMode = false; }
    void open(CalDisRum& screen) {
        screen.dialog().open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&screen.dialog()));
        ASSERT_EQ(QApplication::focusWidget(), screen.dialog().edit(CalDisRum::kDesde)) << "the first field has the focus";
    }
};

TEST_F(CalDisRumScreen, LeavingTheDestinationComputesBothPaths) {
    const struct {
        const char* name;
        QString keys;  // typed from the start field on
        QStringList labels;
    } cases[] = {
        {"JM19 to IN80", "JM19\tIN80\t", labels("       523", "       284", "     39477", "       104")},
        {"IN80 to JM19", "IN80\tJM19\t", labels("       523", "       100", "     39477", "       280")},
        {"lower case start", "jm19\tIN80\t", labels("       523", "       284", "     39477", "       104")},
        {"both blank: nothing to compute", "\t\t", {"", "", "", ""}},
        {"destination blank", "JM19\t\t", {"", "", "", ""}},
        // The first key typed replaces the old text: IN80 is IN80, completed to IN80LL.
        {"IN80 typed over JM19JK", "JM19JK\tJM19JK\bIN80\t", labels("       510", "       285", "     39490", "       105")},
        {"bearing 360 stays 360", "JM19JKJN19IA", labels("      1065", "       360", "     38935", "       180")},
        // "JM19JK" fills the field and moves on by itself: the Tab of habit after it is taken as
        // done, and "IN80AA" goes into "Hasta".
        {"a Tab right after an automatic move", "JM19JK\tIN80AA\t", labels("       580", "       279", "     39420", "        99")},
        {"due south", "JM19\tJM18\t", labels("       111", "       180", "     39889", "         0")},
        {"S in the second position is accepted", "JS19\tAS00\t", labels("      1107", "       180", "     38893", "         0")},
    };
    for (const auto& c : cases) {
        CalDisRum screen(programMessages());
        open(screen);
        test::BoxAnswerer boxes;
        boxes.ignore(&screen.dialog());
        EXPECT_EQ(results(screen), QStringList({"", "", "", ""})) << c.name << ": the results start empty";
        ASSERT_TRUE(test::typeKeys(c.keys));
        QApplication::processEvents();
        EXPECT_EQ(results(screen), c.labels) << c.name;
        EXPECT_TRUE(boxes.seen().empty()) << c.name;
    }
}

TEST_F(CalDisRumScreen, WrongStartIsRefusedAndKeepsTheFocus) {
    CalDisRum screen(programMessages());
    open(screen);
    test::BoxAnswerer boxes;
    boxes.ignore(&screen.dialog());
    ASSERT_TRUE(test::typeKeys("SJ19\t"));
    ASSERT_TRUE(test::waitFor([&] { return !boxes.seen().empty(); }));
    EXPECT_TRUE(test::waitFor([&] { return QApplication::focusWidget() == screen.dialog().edit(CalDisRum::kDesde); }));
    QTest::qWait(50);
    ASSERT_EQ(boxes.seen().size(), 1u);
    EXPECT_EQ(boxes.seen()[0].text, "Locator erroneo");
    EXPECT_EQ(screen.dialog().edit(CalDisRum::kDesde)->text(), "SJ19  ");

    // Corrected in place, the user goes on.
    ASSERT_TRUE(test::typeKeys("JM19\tIN80\t"));
    QApplication::processEvents();
    EXPECT_EQ(results(screen), labels("       523", "       284", "     39477", "       104"));
    EXPECT_EQ(boxes.seen().size(), 1u);
}

TEST_F(CalDisRumScreen, CalcularComputesTheTextsAsTheyStand) {
    CalDisRum screen(programMessages());
    open(screen);
    QTest::mouseClick(screen.dialog().button(Dialog::kOkId), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(results(screen), QStringList({"", "", "", ""})) << "both blank: no 0 Km, no 40000 Km";
    EXPECT_FALSE(screen.nDist.has_value());

    // Alt+A right after typing the destination: the field is left first, so its text counts.
    QTest::mouseClick(screen.dialog().edit(CalDisRum::kDesde), Qt::LeftButton);
    ASSERT_TRUE(test::typeKeys("JM19JKIN80"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(test::waitFor([&] { return !results(screen).first().isEmpty(); }));
    EXPECT_EQ(results(screen), labels("       510", "       285", "     39490", "       105"));
    EXPECT_EQ(screen.dialog().label(CalDisRum::kShortBearing)->palette().color(QPalette::WindowText), QColor(0, 0, 128))
        << "dark blue results";
    // A screen reader reads each result by what it is, with the text shown as its value.
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(screen.dialog().label(CalDisRum::kShortDistance));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->text(QAccessible::Name), "Distancia, paso corto");
    EXPECT_EQ(reader->text(QAccessible::Value), "510 Km");
    EXPECT_EQ(reader->text(QAccessible::Description), "510 Km");

    // Typing another locator clears the results that stood for the old one.
    QTest::mouseClick(screen.dialog().edit(CalDisRum::kDesde), Qt::LeftButton);
    ASSERT_TRUE(test::typeKeys("I"));
    EXPECT_EQ(results(screen), QStringList({"", "", "", ""}));
    EXPECT_EQ(reader->text(QAccessible::Value), "");

    QTest::mouseClick(screen.dialog().button(Dialog::kCancelId), Qt::LeftButton);
    EXPECT_FALSE(screen.dialog().isVisible());
}

}  // namespace
}  // namespace zentrav
