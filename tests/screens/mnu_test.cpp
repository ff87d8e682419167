// SPDX-License-Identifier: GPL-3.0-or-later
// The main menu on the offscreen platform: captions, hidden slots, the up-arrow rule, the three
// ways out and the screens its buttons open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QPointer>

#include <memory>

#include "app/globals.h"
#include "app/mainwindow.h"
#include "app/tappl.h"
#include "app/zentrav.h"
#include "kit/controls.h"
#include "kit/dialog.h"
#include "kit/messagebox.h"
#include "kit/screen.h"
#include "kit/settings.h"
#include "screens/mnu.h"
#include "support/boxes.h"
#include "support/tempdir.h"

namespace zentrav {
namespace {

class MenuScreen : public testing::Test {
protected:
    void SetUp() override {
        setenv("ZENTRAV_DIR", dir.path().c_str(), 1);
        appl = TAppl::New();
        nameApplication(*appl);
        kitSettings().confirmMode = false;
        OAPPL = appl.get();
        window = std::make_unique<MainWindow>(QStringLiteral("Zentrav"), CLSWND);
        OWND = window.get();
        kitSettings().screen = window.get();
        window->show();
        test::writeFile(dir.file("borra.me"), "x");
        menu = std::make_unique<Menu>();
        menu->dialog().open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&menu->dialog()));
    }
    void TearDown() override {
        menu.reset();
        kitSettings().screen = nullptr;
        OWND = nullptr;
        OAPPL = nullptr;
        window.reset();
        unsetenv("ZENTRAV_DIR");
    }
    bool ended() const { return appl->lCerrar && !window->isVisible() && test::readFile(dir.file("borra.me")).empty(); }
    QPushButton* button(int i) { return menu->buttons()[static_cast<std::size_t>(i)]; }

    test::TempDir dir;
    std::unique_ptr<TAppl> appl;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<Menu> menu;
};

TEST_F(MenuScreen, CaptionsHiddenSlotsAndStrip) {
    QStringList captions;
    for (QPushButton* b : menu->buttons()) captions << (b->isVisible() ? b->text() : QStringLiteral("(hidden)"));
    EXPECT_EQ(captions, QStringList({"Lat,Lon", "Rumbo", "GPS", "(hidden)", "(hidden)", "SALIR"}));
    EXPECT_EQ(menu->dialog().group(4007)->title(), "Menu Principal");
    EXPECT_EQ(QApplication::focusWidget(), button(0)) << "the focus starts on \"Lat,Lon\"";
    EXPECT_FALSE(menu->dialog().picture(200)->pixmap().isNull()) << "the logo";
    EXPECT_EQ(menu->dialog().picture(200)->pixmap().size(), QSize(101, 49));

    // The strip lies inside the menu, right of the logo and below the group box.
    const QRect dialog = menu->dialog().rect();
    const QRect logo = menu->dialog().picture(200)->geometry();
    const QRect group = menu->dialog().group(4007)->geometry();
    ASSERT_EQ(menu->icons().size(), 4u);
    for (QPushButton* icon : menu->icons()) {
        EXPECT_TRUE(dialog.contains(icon->geometry())) << icon->accessibleName().toStdString();
        EXPECT_GT(icon->geometry().top(), group.bottom());
        EXPECT_GE(icon->geometry().left(), logo.left() + 101) << "right of the logo's bitmap";
    }
    EXPECT_FALSE(menu->icons()[3]->isEnabled()) << "the panel behind the icons never reacts";
    // Taps on the logo and on the panel (where no icon lies) do nothing.
    QTest::mouseClick(menu->dialog().picture(200), Qt::LeftButton);
    QTest::mouseClick(menu->icons()[3], Qt::LeftButton, {}, QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_EQ(activeModal(), &menu->dialog());
    EXPECT_FALSE(appl->lCerrar);

    // Tab goes round the visible buttons and never stops on a hidden slot.
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(test::typeKeys("\t"));
        EXPECT_NE(QApplication::focusWidget(), button(3));
        EXPECT_NE(QApplication::focusWidget(), button(4));
    }
}

TEST_F(MenuScreen, UpArrowFromLatLonGoesToSalir) {
    QTest::keyClick(button(0), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), button(5));
    test::BoxAnswerer boxes;
    boxes.ignore(&menu->dialog());
    QTest::keyClick(button(5), Qt::Key_Return);
    EXPECT_TRUE(test::waitFor([&] { return ended(); })) << "\"SALIR\" ends the program";
    EXPECT_TRUE(boxes.seen().empty()) << "without a question";
}

TEST_F(MenuScreen, WaysOut) {
    const struct {
        const char* name;
        int way;  // 0 Escape, 1 minimise, 2 the exit icon
        QString answer;
        bool ends;
    } cases[] = {
        {"Escape, No", 0, "No", false},
        {"Escape, Sí", 0, QString::fromUtf8("Sí"), true},
        {"minimising the main window, No", 1, "No", false},
        {"minimising the main window, Sí", 1, QString::fromUtf8("Sí"), true},
        {"exit icon", 2, {}, true},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        test::BoxAnswerer boxes({c.answer});
        boxes.ignore(&menu->dialog());
        if (c.way == 0)
            ASSERT_TRUE(test::typeKeys("\x1b"));
        else if (c.way == 1)
            window->windowHandle()->setWindowStates(Qt::WindowMinimized);  // as the window system reports it
        else
            QTest::mouseClick(menu->icons()[0], Qt::LeftButton);
        // The question comes and is answered, and the program ends or the menu is back as it was,
        // however slow the machine.
        const bool settled = test::waitFor([&] {
            if (c.ends) return ended() && (c.way == 2 || !boxes.seen().empty());
            return !boxes.seen().empty() && activeModal() == &menu->dialog() && menu->dialog().isEnabled() &&
                   !window->isMinimized() && menu->dialog().isAncestorOf(QApplication::focusWidget());
        });
        EXPECT_TRUE(settled) << c.name;
        // What the window system still has to report is handled now: a second question would be
        // seen (and answered) here.
        QApplication::processEvents();
        QApplication::processEvents();
        if (c.way < 2) {
            ASSERT_EQ(boxes.seen().size(), 1u) << c.name;
            EXPECT_EQ(boxes.seen()[0].text, "Terminar Aplicacion");
            EXPECT_EQ(boxes.seen()[0].title, "Zentrav");
            EXPECT_EQ(boxes.seen()[0].preset, "No") << c.name;
        } else {
            EXPECT_TRUE(boxes.seen().empty()) << c.name;
        }
        EXPECT_EQ(ended(), c.ends) << c.name;
        if (!c.ends) {
            EXPECT_TRUE(menu->dialog().isVisible()) << c.name << ": the menu stays as it was";
            EXPECT_FALSE(window->isMinimized()) << c.name;
            EXPECT_EQ(button(0)->text(), "Lat,Lon");
            EXPECT_TRUE(menu->dialog().isEnabled()) << c.name;
            EXPECT_TRUE(menu->dialog().isAncestorOf(QApplication::focusWidget())) << c.name << ": the focus is back";
        }
    }
}

TEST_F(MenuScreen, ButtonsOpenTheirScreens) {
    const struct {
        int button;  // index in the button list, or -1 for an icon
        int icon;
        const char* opens;  // object name of the modal dialog opened
    } cases[] = {{0, -1, "CNVLATLON"}, {1, -1, "CALDISRUM"}, {-1, 1, "ABOUT"}, {-1, 2, "Estado de la bateria"}};
    for (const auto& c : cases) {
        QString opened;
        bool inside = false, menuBlocked = false;
        // Looks at the screen once it is open, then leaves it by Escape.
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            if (QWidget* modal = activeModal(); modal && modal != &menu->dialog() && modal->isVisible()) {
                look.stop();
                opened = modal->objectName();
                inside = modal->parentWidget() == window.get() && window->rect().contains(panelFrameGeometry(modal));
                menuBlocked = !menu->dialog().isEnabled();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            }
        });
        look.start(10);
        QPushButton* opener = c.button >= 0 ? button(c.button) : menu->icons()[static_cast<std::size_t>(c.icon)];
        QTest::mouseClick(opener, Qt::LeftButton);
        EXPECT_EQ(opened, c.opens);
        EXPECT_TRUE(inside) << c.opens << " lies inside the main window";
        EXPECT_TRUE(menuBlocked) << c.opens << ": the menu takes no input under it";
        EXPECT_TRUE(menu->dialog().isVisible());
        EXPECT_EQ(button(0)->text(), "Lat,Lon") << "back to the menu, unchanged";
        EXPECT_EQ(QApplication::focusWidget(), opener) << c.opens << ": the focus comes back to the button";
    }
}

TEST_F(MenuScreen, GpsCoversTheScreenAndTheMenuGoesOn) {
    QTest::mouseClick(button(2), Qt::LeftButton);  // returns at once: the window is not modal
    QWidget* gps = topPanel();
    ASSERT_NE(gps, &menu->dialog());
    ASSERT_NE(gps, nullptr);
    EXPECT_EQ(gps->windowTitle(), "Zentrav GPS");
    EXPECT_EQ(gps->geometry(), window->rect()) << "it covers the pocket screen";
    EXPECT_TRUE(gps->isAncestorOf(QApplication::focusWidget()));
    EXPECT_TRUE(menu->dialog().isVisible()) << "the menu runs on underneath";
    EXPECT_EQ(activeModal(), &menu->dialog());
    gps->close();
    EXPECT_EQ(topPanel(), &menu->dialog());
    EXPECT_EQ(QApplication::focusWidget(), button(2)) << "back on \"GPS\"";
    // The main window takes a GPS window still open with it when the program ends.
    QTest::mouseClick(button(2), Qt::LeftButton);
    QPointer<QWidget> second = topPanel();
    ASSERT_TRUE(second);
    ASSERT_NE(second, &menu->dialog());
    menu.reset();
    window.reset();
    OWND = nullptr;
    EXPECT_TRUE(second.isNull());
}

}  // namespace
}  // namespace zentrav
