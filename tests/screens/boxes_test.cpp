// SPDX-License-Identifier: GPL-3.0-or-later
// The About box and the power status box on the offscreen platform.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QProgressBar>
#include <QTest>

#include <memory>

#include "app/globals.h"
#include "app/tappl.h"
#include "app/zentrav.h"
#include "kit/controls.h"
#include "kit/dialog.h"
#include "kit/form.h"
#include "screens/sobre.h"
#include "screens/stsbat.h"
#include "support/boxes.h"

namespace zentrav {
namespace {

TEST(AboutBox, ShowsTheApplicationObjectAndClosesOnATap) {
    std::unique_ptr<TAppl> appl = TAppl::New();
    nameApplication(*appl);
    OAPPL = appl.get();
    const struct {
        const char* name;
        int tapOn;  // id of the control tapped, 0 for the box's background, -1 for Escape
    } cases[] = {{"background", 0}, {"picture", 200}, {"name line", 201}, {"web address", 4002}, {"Escape", -1}};
    for (const auto& c : cases) {
        std::unique_ptr<Dialog> box = aboutBox();
        box->open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box.get()));
        EXPECT_EQ(box->windowTitle(), "Sobre Zentrav");
        EXPECT_EQ(box->label(201)->text(), "Zentrav 8.2.1") << "the application object's version, not 8.8.0";
        EXPECT_EQ(box->label(202)->text(), QString::fromStdString(appl->cCpyRght));
        EXPECT_FALSE(box->label(4002)->text().isEmpty());
        EXPECT_FALSE(box->label(4003)->text().isEmpty());
        EXPECT_EQ(box->picture(200)->pixmap().size(), QSize(223, 108));
        if (c.tapOn < 0) {
            QTest::keyClick(box.get(), Qt::Key_Escape);
        } else {
            QWidget* target = c.tapOn == 0 ? static_cast<QWidget*>(box.get()) : box->form().find(c.tapOn);
            // A static text lets the tap through to the box below it.
            const QPoint at = c.tapOn == 0 ? QPoint(2, box->height() - 4) : target->rect().center();
            QWidget* hit = c.tapOn == 0 || c.tapOn == 200 ? target : box.get();
            QTest::mouseClick(hit, Qt::LeftButton, {}, c.tapOn == 0 || c.tapOn == 200 ? at : target->geometry().center());
        }
        EXPECT_TRUE(test::waitFor([&] { return !box->isVisible(); })) << c.name;
    }
    OAPPL = nullptr;
}

TEST(BatteryBox, ChargeTextAndBar) {
    const struct {
        int charge;
        const char* text;
        int bar;
    } cases[] = {
        {85, "        85 %", 85},
        {100, "       100 %", 100},
        {0, "         0 %", 0},
        {150, "       150 %", 100},  // printed as it comes, the bar full
        {255, "Carga desconocida", -1},  // no battery: an empty bar, with no value to read
    };
    for (const auto& c : cases) {
        std::unique_ptr<Dialog> box = batteryBox(c.charge);
        box->open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box.get()));
        EXPECT_EQ(box->windowTitle(), "Estado de la bateria");
        EXPECT_EQ(box->size(), QSize(220, 60));
        auto* text = box->findChild<Label*>();
        auto* bar = box->findChild<QProgressBar*>();
        ASSERT_TRUE(text && bar);
        EXPECT_EQ(text->text(), c.text) << c.charge;
        // A screen reader reads the state: what it is, and the charge as the box shows it.
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(text);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(reader->text(QAccessible::Name), "Carga de la bateria");
        EXPECT_EQ(reader->text(QAccessible::Value), QString(c.text).simplified());
        EXPECT_EQ(bar->value(), c.bar) << c.charge;
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), 100);
        EXPECT_EQ(text->geometry().topLeft(), QPoint(60, 4));
        EXPECT_EQ(bar->geometry(), QRect(12, 36, 200, 18));
        EXPECT_TRUE(box->rect().contains(text->geometry())) << c.charge;
        QTest::mouseClick(box.get(), Qt::LeftButton, {}, text->geometry().center());
        EXPECT_TRUE(test::waitFor([&] { return !box->isVisible(); })) << "a tap on the text closes the box";
    }
}

}  // namespace
}  // namespace zentrav
