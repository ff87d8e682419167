// SPDX-License-Identifier: GPL-3.0-or-later
// The pocket screen on the offscreen platform: the kit's windows as panels inside one main window,
// only the one on top taking input (taps, keys, access keys, Tab), the focus coming back to the
// control it left when the panel over it closes, title bars drawn by the kit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "kit/dialog.h"
#include "kit/form.h"
#include "kit/maskededit.h"
#include "kit/screen.h"
#include "kit/settings.h"
#include "kit/window.h"
#include "support/boxes.h"

namespace zentrav {
namespace {

const QColor kNavy(0, 0, 128);
const QColor kGrey(128, 128, 128);

class PocketScreen : public testing::Test {
protected:
    void SetUp() override {
        kitSettings().confirmMode = false;
        screen.resize(240, 320);
        screen.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
        kitSettings().screen = &screen;
        // The screen below every box: the kit's test template, its first field bound to a number.
        below = std::make_unique<Dialog>(QStringLiteral("KITTEST"));
        below->edit(4001)->bindNumber(degrees, "999");
        below->edit(4001)->onLeave([this] {
            ++leftDegrees;
            return true;
        });
        below->onClick(Dialog::kOkId, [this] { ++calculated; });
        below->open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(below.get()));
        ASSERT_EQ(QApplication::focusWidget(), below->edit(4001));
    }
    void TearDown() override {
        below.reset();
        kitSettings().screen = nullptr;
    }

    // A box built in code: a title, one button that closes it.
    std::unique_ptr<Dialog> box(const QString& title) {
        auto made = std::make_unique<Dialog>(title, QSize(150, 60), nullptr);
        Dialog* d = made.get();
        auto* vale = d->addControl(new QPushButton(QStringLiteral("&Vale")), Dialog::kOkId, QRect(40, 20, 70, 24));
        d->onClick(Dialog::kOkId, [d] { d->accept(); });
        vale->setAccessibleName(QStringLiteral("Vale"));
        return made;
    }
    QColor titleBarColour(const QWidget* panel) {
        const QRect frame = panelFrameGeometry(panel);
        return screen.grab().toImage().pixelColor(frame.left() + 3, frame.top() + 3);
    }
    bool focusIn(const QWidget* panel) {
        QWidget* focus = QApplication::focusWidget();
        return focus && (focus == panel || panel->isAncestorOf(focus));
    }

    QWidget screen;
    Number degrees = Number::whole(7);
    int leftDegrees = 0;
    int calculated = 0;
    std::unique_ptr<Dialog> below;
};

TEST_F(PocketScreen, ABoxLiesInsideAndOnlyItTakesInput) {
    ASSERT_TRUE(test::typeKeys("1"));
    std::unique_ptr<Dialog> caja = box(QStringLiteral("Caja"));
    caja->open();
    EXPECT_EQ(caja->parentWidget(), &screen);
    EXPECT_FALSE(caja->isWindow());
    EXPECT_TRUE(screen.rect().contains(panelFrameGeometry(caja.get())));
    EXPECT_EQ(panelFrameGeometry(caja.get()).top(), caja->y() - kTitleBarPx - kBorderPx) << "a title bar above the box";
    EXPECT_EQ(titleBarColour(caja.get()), kNavy);
    EXPECT_EQ(topPanel(), caja.get());
    EXPECT_EQ(activeModal(), caja.get());
    EXPECT_TRUE(focusIn(caja.get()));
    EXPECT_FALSE(below->isEnabled()) << "what lies under a modal screen takes no input";

    // Taps, access keys and Tab never reach the screen below.
    QTest::mouseClick(below->button(Dialog::kOkId), Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(test::typeKeys("\t"));
        EXPECT_TRUE(focusIn(caja.get())) << "Tab " << i;
    }
    QTest::qWait(50);
    EXPECT_EQ(calculated, 0);

    // Escape closes the box; the field below has the focus again, its typing going on where it
    // stopped: it was never left.
    ASSERT_TRUE(test::typeKeys("\x1b"));
    EXPECT_FALSE(caja->isVisible());
    EXPECT_TRUE(below->isEnabled());
    EXPECT_EQ(topPanel(), below.get());
    EXPECT_EQ(QApplication::focusWidget(), below->edit(4001));
    ASSERT_TRUE(test::typeKeys("2"));
    EXPECT_EQ(below->edit(4001)->text(), "12 ");
    EXPECT_EQ(leftDegrees, 0);
    ASSERT_TRUE(test::typeKeys("\t"));
    EXPECT_EQ(degrees.value(), 12);
    EXPECT_EQ(leftDegrees, 1);
}

TEST_F(PocketScreen, BoxesOverBoxesAndTheirCloseBoxes) {
    std::unique_ptr<Dialog> first = box(QStringLiteral("Primera"));
    first->open();
    std::unique_ptr<Dialog> second = box(QStringLiteral("Segunda"));
    second->open();
    placeOnScreenAt(second.get(), QPoint(0, 0));  // beside the first, to see both title bars
    EXPECT_EQ(titleBarColour(second.get()), kNavy);
    EXPECT_EQ(titleBarColour(first.get()), kGrey) << "a box under another one";
    EXPECT_FALSE(first->isEnabled());

    // The close box of the title bar asks the box to close, and its close check is asked.
    bool allow = false;
    second->onCloseCheck([&] { return allow; });
    const QRect frame = panelFrameGeometry(second.get());
    const QPoint closeBox(frame.right() - 8, frame.top() + 9);
    QWidget* titleBar = screen.childAt(closeBox);
    ASSERT_NE(titleBar, nullptr);
    ASSERT_NE(titleBar, second.get());
    QTest::mouseClick(titleBar, Qt::LeftButton, {}, titleBar->mapFrom(&screen, closeBox));
    EXPECT_TRUE(second->isVisible()) << "kept open by its close check";
    allow = true;
    QTest::mouseClick(titleBar, Qt::LeftButton, {}, titleBar->mapFrom(&screen, closeBox));
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(second->result(), QDialog::Rejected);
    EXPECT_TRUE(first->isEnabled());
    EXPECT_TRUE(focusIn(first.get()));
    EXPECT_EQ(titleBarColour(first.get()), kNavy);

    // A box destroyed while shown gives the input back as well.
    first.reset();
    EXPECT_EQ(topPanel(), below.get());
    EXPECT_TRUE(below->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), below->edit(4001));
}

TEST_F(PocketScreen, AWindowOfItsOwnCoversTheScreen) {
    auto* window = new Window(QStringLiteral("Ventana"));
    auto* button = window->addControl(new QPushButton(QStringLiteral("Boton")), Form::kNoId, QRect(10, 10, 80, 24));
    window->showWindow();
    EXPECT_EQ(window->parentWidget(), &screen);
    EXPECT_EQ(window->geometry(), screen.rect());
    EXPECT_EQ(topPanel(), window);
    EXPECT_EQ(activeModal(), below.get()) << "the window is not modal: the menu's loop serves it";
    EXPECT_EQ(QApplication::focusWidget(), button);
    EXPECT_FALSE(below->isEnabled());

    // The screen's own close request goes to the window, which closes.
    requestClose(window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(below->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), below->edit(4001));
    delete window;
}

}  // namespace
}  // namespace zentrav
