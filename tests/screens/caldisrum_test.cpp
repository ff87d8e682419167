// SPDX-License-Identifier: GPL-3.0-or-later
// The distance and bearing screen driven by real keystrokes and taps on the offscreen platform:
// the four result labels after each pair of locators, the check of each field, the locators kept
// in a settings file of a temporary folder from one opening to the next, and the map panel.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <filesystem>
#include <memory>

#include "kit/controls.h"
#include "kit/dialog.h"
#include "kit/maskededit.h"
#include "kit/messagebox.h"
#include "kit/settings.h"
#include "kit/screen.h"
#include "screens/caldisrum.h"
#include "screens/mapa.h"
#include "support/boxes.h"
#include "support/pty.h"
#include "support/tempdir.h"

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
    // Every test has a settings folder of its own: the screen opens blank the first time.
    void SetUp() override {
        kitSettings().confirmMode = false;
        xdg_ = std::make_unique<test::ScopedEnv>("XDG_CONFIG_HOME", config_.path() + "conf");
    }
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        xdg_.reset();
    }
    std::string settingsFile() const { return config_.path() + "conf/zentrav/zentrav.conf"; }
    test::TempDir config_;
    std::unique_ptr<test::ScopedEnv> xdg_;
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
    // A screen reader reads each result by what it is, with the text shown as its text and value.
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(screen.dialog().label(CalDisRum::kShortDistance));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->text(QAccessible::Name), "Distancia, paso corto");
    EXPECT_EQ(reader->text(QAccessible::Value), "510 Km");
    ASSERT_NE(reader->textInterface(), nullptr);
    EXPECT_EQ(reader->textInterface()->text(0, reader->textInterface()->characterCount()), "510 Km");

    // Typing another locator clears the results that stood for the old one.
    QTest::mouseClick(screen.dialog().edit(CalDisRum::kDesde), Qt::LeftButton);
    ASSERT_TRUE(test::typeKeys("I"));
    EXPECT_EQ(results(screen), QStringList({"", "", "", ""}));
    EXPECT_EQ(reader->text(QAccessible::Value), "");

    QTest::mouseClick(screen.dialog().button(Dialog::kCancelId), Qt::LeftButton);
    EXPECT_FALSE(screen.dialog().isVisible());
}

TEST_F(CalDisRumScreen, ReopensWithTheLocatorsItHeldWhenClosed) {
    {
        CalDisRum screen(programMessages());
        open(screen);
        EXPECT_EQ(screen.dialog().edit(CalDisRum::kDesde)->text(), "      ") << "blank the first time";
        EXPECT_EQ(results(screen), QStringList({"", "", "", ""}));
        ASSERT_TRUE(test::typeKeys("jm19\tIN80\t"));
        ASSERT_TRUE(test::typeKeys("\x1b"));  // Escape closes it
        ASSERT_TRUE(test::waitFor([&] { return !screen.dialog().isVisible(); }));
    }
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_NE(test::readFile(settingsFile()).find("[distance]\nlocator1=JM19\nlocator2=IN80\n"), std::string::npos)
        << test::readFile(settingsFile());
    {
        CalDisRum screen(programMessages());
        open(screen);
        EXPECT_EQ(screen.dialog().edit(CalDisRum::kDesde)->text(), "JM19  ");
        EXPECT_EQ(screen.dialog().edit(CalDisRum::kHasta)->text(), "IN80  ");
        EXPECT_EQ(results(screen), labels("       523", "       284", "     39477", "       104")) << "computed at once";
        // Changed and closed by its button this time: the new pair is kept.
        ASSERT_TRUE(test::typeKeys("JM19JK\t"));
        QTest::mouseClick(screen.dialog().button(Dialog::kCancelId), Qt::LeftButton);
        ASSERT_TRUE(test::waitFor([&] { return !screen.dialog().isVisible(); }));
    }
    QThreadPool::globalInstance()->waitForDone();
    CalDisRum screen(programMessages());
    open(screen);
    EXPECT_EQ(screen.dialog().edit(CalDisRum::kDesde)->text(), "JM19JK");
    EXPECT_EQ(screen.dialog().edit(CalDisRum::kHasta)->text(), "IN80  ");
    EXPECT_EQ(results(screen), labels("       510", "       285", "     39490", "       105"));
}

// What the settings file holds is taken only when the field could hold it: anything else leaves
// the field blank, without a word.
TEST_F(CalDisRumScreen, StoredLocatorsThatAreNoLocatorsAreLeftOut) {
    const struct {
        const char* name;
        std::string file;
        QString desde, hasta;
        QStringList results;
    } cases[] = {
        {"one locator, in lower case", "[distance]\nlocator1 = in80\n", "IN80  ", "      ", {"", "", "", ""}},
        {"S in the first position; seven characters", "[distance]\nlocator1=SJ19\nlocator2=JM19JKA\n", "      ",
         "      ", {"", "", "", ""}},
        {"eight characters are no locator of this screen", "[Distance]\nLOCATOR1=JM19JK12\nlocator2=JM18\n", "      ",
         "JM18  ", {"", "", "", ""}},
        {"both, as the user wrote them by hand", "# mine\n[distance]\nlocator2= jm18 \nlocator1=JM19\n", "JM19  ",
         "JM18  ", labels("       111", "       180", "     39889", "         0")},
    };
    std::filesystem::create_directories(config_.path() + "conf/zentrav");
    for (const auto& c : cases) {
        test::writeFile(settingsFile(), c.file);
        CalDisRum screen(programMessages());
        open(screen);
        test::BoxAnswerer boxes;
        boxes.ignore(&screen.dialog());
        QApplication::processEvents();
        EXPECT_EQ(screen.dialog().edit(CalDisRum::kDesde)->text(), c.desde) << c.name;
        EXPECT_EQ(screen.dialog().edit(CalDisRum::kHasta)->text(), c.hasta) << c.name;
        EXPECT_EQ(results(screen), c.results) << c.name;
        EXPECT_TRUE(boxes.seen().empty()) << c.name;
    }
}

// "MAPA" opens the map of both locators over the screen; Escape and "Cerrar" close it.
TEST_F(CalDisRumScreen, MapaShowsBothLocatorsOnTheMap) {
    CalDisRum screen(programMessages());
    open(screen);
    QPushButton* mapa = screen.dialog().button(CalDisRum::kMapa);
    EXPECT_EQ(mapa->text(), "&MAPA");
    EXPECT_FALSE(mapa->isEnabled()) << "no map without a start";
    ASSERT_TRUE(test::typeKeys("JM19\tPM95\t"));
    EXPECT_TRUE(mapa->isEnabled());

    for (const bool byButton : {false, true}) {
        struct Seen {
            QString title, figures;
            int paths = 0;
            QSize size;
        } seen;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* panel = activeModal();
            if (!panel || panel == &screen.dialog()) panel = QApplication::activeModalWidget();
            if (!panel || panel == &screen.dialog() || !panel->isVisible()) return;
            poll.stop();
            seen.title = panel->windowTitle();
            seen.size = panel->size();
            if (auto* view = panel->findChild<DrawingView*>()) {
                for (const Shape& s : view->drawing().shapes)
                    if (const auto* line = std::get_if<PolylineShape>(&s); line && line->role == "path") ++seen.paths;
            }
            if (auto* figures = panel->findChild<Label*>()) seen.figures = figures->text();
            if (byButton) {
                for (QPushButton* b : panel->findChildren<QPushButton*>())
                    if (b->text() == "Cerrar") QTest::mouseClick(b, Qt::LeftButton);
            } else {
                QTest::keyClick(panel, Qt::Key_Escape);
            }
        });
        poll.start();
        // Alt and the underlined letter, as a tap on the button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::AltModifier);
        ASSERT_TRUE(test::waitFor([&] { return !poll.isActive(); })) << "the map panel opened";
        ASSERT_TRUE(test::waitFor([&] { return QApplication::activeModalWidget() == &screen.dialog(); }))
            << (byButton ? "Cerrar" : "Escape") << " closes it";
        EXPECT_EQ(seen.title, "Mapa");
        EXPECT_EQ(seen.size, QSize(238, 300)) << "the pocket screen, less the title bar and border";
        EXPECT_EQ(seen.paths, 1);
        EXPECT_EQ(seen.figures, QString::fromUtf8("JM19\nPM95: 10557 km, 35\u00ba"));
        EXPECT_TRUE(screen.dialog().isVisible()) << "the screen stays open under it";
        // Without a pocket screen each panel is a window of its own, and the offscreen platform
        // activates none when one closes (on the pocket screen the screen below takes the keyboard
        // back): the test gives it back.
        screen.dialog().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&screen.dialog()));
    }
}

}  // namespace
}  // namespace zentrav
