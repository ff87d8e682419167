// The main menu on the offscreen platform: captions, hidden slots, the up-arrow rule, the three
// ways out and the screens its buttons open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

#include "app/globals.h"
#include "app/mainwindow.h"
#include "app/tappl.h"
#include "app/zentrav.h"
#include "kit/controls.h"
#include "kit/dialog.h"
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
        window->show();
        test::writeFile(dir.file("borra.me"), "x");
        menu = std::make_unique<Menu>();
        menu->dialog().open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&menu->dialog()));
    }
    void TearDown() override {
        menu.reset();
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
        bool escape;  // else the exit icon
        QString answer;
        bool ends;
    } cases[] = {
        {"Escape, No", true, "No", false},
        {"Escape, Sí", true, QString::fromUtf8("Sí"), true},
        {"exit icon", false, {}, true},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        test::BoxAnswerer boxes({c.answer});
        boxes.ignore(&menu->dialog());
        QString preselected;
        QTimer peek;
        QObject::connect(&peek, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->defaultButton())
                preselected = box->defaultButton()->text();
        });
        peek.start(2);
        if (c.escape)
            ASSERT_TRUE(test::typeKeys("\x1b"));
        else
            QTest::mouseClick(menu->icons()[0], Qt::LeftButton);
        QTest::qWait(100);
        if (c.escape) {
            ASSERT_EQ(boxes.seen().size(), 1u) << c.name;
            EXPECT_EQ(boxes.seen()[0].text, "Terminar Aplicacion");
            EXPECT_EQ(boxes.seen()[0].title, "Zentrav");
            EXPECT_EQ(preselected, "No") << c.name;
        } else {
            EXPECT_TRUE(boxes.seen().empty()) << c.name;
        }
        EXPECT_EQ(ended(), c.ends) << c.name;
        if (!c.ends) {
            EXPECT_TRUE(menu->dialog().isVisible()) << c.name << ": the menu stays as it was";
            EXPECT_EQ(button(0)->text(), "Lat,Lon");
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
        QTimer::singleShot(200, [&] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &menu->dialog()) {
                opened = modal->objectName();
                QTest::keyClick(modal, Qt::Key_Escape);
            }
        });
        QTest::mouseClick(c.button >= 0 ? button(c.button) : menu->icons()[static_cast<std::size_t>(c.icon)], Qt::LeftButton);
        EXPECT_EQ(opened, c.opens);
        EXPECT_TRUE(menu->dialog().isVisible());
        EXPECT_EQ(button(0)->text(), "Lat,Lon") << "back to the menu, unchanged";
    }
}

}  // namespace
}  // namespace zentrav
