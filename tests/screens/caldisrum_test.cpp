// The distance and bearing screen driven by real keystrokes and taps on the offscreen platform:
// the four result labels after each pair of locators, and the check of each field.
#include <gtest/gtest.h>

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
        {"both blank", "\t\t", labels("         0", "         0", "     40000", "       180")},
        {"bearing 360 stays 360", "JM19JKJN19IA", labels("      1065", "       360", "     38935", "       180")},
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
    EXPECT_EQ(results(screen), labels("         0", "         0", "     40000", "       180"));
    EXPECT_EQ(screen.dialog().label(CalDisRum::kShortBearing)->palette().color(QPalette::WindowText), QColor(0, 0, 128))
        << "dark blue results";
    QTest::mouseClick(screen.dialog().button(Dialog::kCancelId), Qt::LeftButton);
    EXPECT_FALSE(screen.dialog().isVisible());
}

}  // namespace
}  // namespace zentrav
