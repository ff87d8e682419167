// SPDX-License-Identifier: GPL-3.0-or-later
// What readers read of the kit, on the offscreen platform through Qt's own accessibility layer
// (the AT-SPI side, with the real program, is tests/system/atspi_test.cpp): labels by name with
// their text, a field that only shows a value as a read-only text while it is drawn disabled, a
// panel without what the program hid or only drew; and a kit window that presses the focused
// button on Enter, as a dialog does.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "kit/accessible.h"
#include "kit/controls.h"
#include "kit/dialog.h"
#include "kit/form.h"
#include "kit/maskededit.h"
#include "kit/window.h"
#include "support/boxes.h"

namespace zentrav {
namespace {

QString textOf(QAccessibleInterface* a) {
    QAccessibleTextInterface* t = a ? a->textInterface() : nullptr;
    return t ? t->text(0, t->characterCount()) : QStringLiteral("(no text interface)");
}

// A status line and a result: read by their names, the text shown being the text read (never a
// description). When readers are told of a new text is seen over AT-SPI only, where Qt's bridge
// is active (tests/system/atspi_test.cpp).
TEST(Readers, LabelsAreReadByNameWithTheirTextAsText) {
    Window window(QStringLiteral("Zentrav GPS"));
    std::string link = "Conectado";
    auto* status = window.addControl(new Label, Form::kNoId, {5, 271, 230, 27});
    status->setAccessibleName(QStringLiteral("Estado"));
    status->bind([&] { return link + "\nPos. de hace 2 s"; });
    status->setLive([&] { return link; });
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(status);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->role(), QAccessible::StatusBar) << "ARIA's polite live region";
    EXPECT_EQ(reader->text(QAccessible::Name), "Estado");
    EXPECT_EQ(textOf(reader), "Conectado Pos. de hace 2 s");

    const struct {
        const char* name;
        const char* shown;
        const char* read;  // the text of the text interface, and the value
    } labels[] = {
        {"Distancia, paso corto", "       523 Km", "523 Km"},
        {"Rumbo, paso corto", "       284\xba", "284\u00ba"},
        {"", "Desde", "Desde"},
        {"Distancia, paso largo", "", ""},
    };
    for (const auto& c : labels) {
        Label label;
        label.setAccessibleName(QString::fromUtf8(c.name));
        label.setBytes(c.shown);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&label);
        EXPECT_EQ(a->role(), QAccessible::StaticText) << c.shown;
        EXPECT_EQ(a->text(QAccessible::Name), *c.name ? QString::fromUtf8(c.name) : QString::fromUtf8(c.read)) << c.shown;
        EXPECT_EQ(textOf(a), QString::fromUtf8(c.read)) << c.shown;
        EXPECT_EQ(a->text(QAccessible::Value), QString::fromUtf8(c.read)) << c.shown;
        EXPECT_EQ(a->text(QAccessible::Description), "") << c.shown;
    }
}

TEST(Readers, AFieldThatOnlyShowsAValueIsReadWhileDrawnDisabled) {
    Window window(QStringLiteral("Zentrav GPS"));
    double latitude = 48.1173;
    auto* shown = window.addControl(new MaskedEdit, Form::kNoId, {60, 72, 80, 20});
    shown->bindDisplay([&] { return fixedFormat(latitude, "999.999999"); });
    shown->setAccessibleName(QStringLiteral("Lat dec."));
    window.form().enableWhen(shown, [] { return false; });
    std::string typed = "JM19JK";
    auto* typedIn = window.addControl(new MaskedEdit, Form::kNoId, {60, 94, 80, 20});
    typedIn->bindText(typed, "!!99!!");
    typedIn->setAccessibleName(QStringLiteral("Locator"));
    window.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_FALSE(shown->isEnabled()) << "drawn disabled, out of the Tab order";

    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(shown);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->text(QAccessible::Name), "Lat dec.");
    EXPECT_EQ(reader->text(QAccessible::Value), "48.117300");
    EXPECT_EQ(textOf(reader), " 48.117300");
    const QAccessible::State state = reader->state();
    EXPECT_FALSE(state.disabled) << "a value to read is not unavailable";
    EXPECT_TRUE(state.readOnly);
    EXPECT_FALSE(state.focusable);
    EXPECT_EQ(reader->editableTextInterface(), nullptr);

    // A field the user types into stays Qt's own line edit to readers.
    QAccessibleInterface* typing = QAccessible::queryAccessibleInterface(typedIn);
    ASSERT_NE(typing, nullptr);
    EXPECT_EQ(typing->role(), QAccessible::EditableText);
    EXPECT_NE(typing->editableTextInterface(), nullptr);
    EXPECT_TRUE(typing->state().focusable);
    EXPECT_EQ(textOf(typing), "JM19JK");
}

TEST(Readers, APanelLeavesOutWhatTheProgramHidOrOnlyDrew) {
    Dialog dlg(QStringLiteral("KITTEST"));
    auto* drawn = dlg.addControl(new QPushButton, Form::kNoId, {0, 0, 20, 20});
    hideFromReaders(drawn);
    auto* frame = dlg.addControl(new GroupFrame, Form::kNoId, {0, 0, 100, 50});
    auto* picture = dlg.addControl(new Picture, Form::kNoId, {0, 60, 20, 20});
    picture->setAccessibleName(QStringLiteral("Zentrav"));
    dlg.setAccessibleName(QStringLiteral("Prueba"));
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(&dlg);
    ASSERT_NE(panel, nullptr);
    auto read = [panel] {
        QStringList children;
        for (int i = 0; i < panel->childCount(); ++i) {
            QAccessibleInterface* c = panel->child(i);
            EXPECT_EQ(panel->indexOfChild(c), i);
            children << c->text(QAccessible::Name);
        }
        return children.join(QLatin1Char('|'));
    };
    EXPECT_EQ(panel->role(), QAccessible::Dialog);
    EXPECT_EQ(panel->text(QAccessible::Name), "Prueba");
    // The template's field "Oculto" is hidden; the frame without a title and the drawn button are
    // not read; the titled frame "Marco" and the picture are.
    EXPECT_EQ(read(), "Marco|Grados|Segundos|Locator|Resultado|Grados|Calcular|Cancelar|Zentrav");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(picture)->role(), QAccessible::Graphic);
    frame->setTitle(QStringLiteral("Con titulo"));
    EXPECT_TRUE(read().endsWith("Con titulo|Zentrav")) << read().toStdString();
}

// Enter on the control that has the focus in a kit window (not a dialog): the buttons take it as
// Space; a field moves on as before, and a drop-down list keeps its item.
TEST(KitWindow, EnterPressesTheFocusedButton) {
    Window window(QStringLiteral("Zentrav GPS"));
    std::string text = "    ";
    auto* field = window.addControl(new MaskedEdit, Form::kNoId, {5, 5, 80, 20});
    field->bindText(text, "!!!!");
    auto* list = window.addControl(new DropDown, Form::kNoId, {5, 30, 80, 20});
    list->addItems({QStringLiteral("COM1"), QStringLiteral("COM2")});
    auto* button = window.addControl(new QPushButton(QStringLiteral("CONECTAR")), Form::kNoId, {5, 60, 95, 25});
    auto* check = window.addControl(new QCheckBox(QStringLiteral("LOG")), Form::kNoId, {5, 90, 60, 20});
    int presses = 0;
    window.form().onClick(button, [&] { ++presses; });
    window.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const struct {
        const char* name;
        QWidget* focus;
        Qt::Key key;
        int presses;
        bool checked;
        QWidget* focusAfter;
    } cases[] = {
        {"Enter on a button", button, Qt::Key_Return, 1, false, button},
        {"keypad Enter on a button", button, Qt::Key_Enter, 2, false, button},
        {"Space on a button", button, Qt::Key_Space, 3, false, button},
        {"Enter on a check box", check, Qt::Key_Return, 3, true, check},
        {"Enter on a drop-down list", list, Qt::Key_Return, 3, true, list},
        {"Enter in a field", field, Qt::Key_Return, 3, true, list},
    };
    for (const auto& c : cases) {
        c.focus->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(test::waitFor([&] { return QApplication::focusWidget() == c.focus; })) << c.name;
        QTest::keyClick(c.focus, c.key);
        EXPECT_EQ(presses, c.presses) << c.name;
        EXPECT_EQ(check->isChecked(), c.checked) << c.name;
        EXPECT_EQ(QApplication::focusWidget(), c.focusAfter) << c.name;
        EXPECT_EQ(QString::number(list->currentIndex()), "0") << c.name;
    }
}

}  // namespace
}  // namespace zentrav
