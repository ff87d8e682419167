// SPDX-License-Identifier: GPL-3.0-or-later
// The kit on the offscreen platform: dialogs from templates, masked fields driven by real
// keystrokes, leaving actions and the focus, enable conditions, labels, buttons, closing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "core/error.h"
#include "kit/controls.h"
#include "kit/dialog.h"
#include "kit/form.h"
#include "kit/maskededit.h"
#include "kit/messagebox.h"
#include "kit/qtext.h"
#include "kit/settings.h"
#include "support/boxes.h"

namespace zentrav {
namespace {

// Types text into the focused control. typeKeys returns false when no control has the focus, and
// the assertion then fails, naming the text that could not be typed.
void keys(const QString& text) { ASSERT_TRUE(test::typeKeys(text)) << "no control has the focus for \"" << text.toStdString() << "\""; }

// Every case runs twice: with the dialog a window of its own, and as a panel of a pocket screen
// (kit/screen.h), where the boxes its actions show are panels too.
class KitDialog : public testing::TestWithParam<bool> {
protected:
    // screen is made only if missing, because tests that run several cases call SetUp again. It is
    // shown and exposed before kitSettings().screen points at it, which makes dialogs open as
    // panels inside it.
    void SetUp() override {
        if (GetParam() && !screen) {
            screen = std::make_unique<QWidget>();
            screen->resize(240, 320);
            screen->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
            kitSettings().screen = screen.get();
        }
        // These resets also matter on repeated calls: values, counters and events start fresh, and
        // the old dialog is destroyed before the new one is built.
        kitSettings().confirmMode = false;
        degrees = Number::computed(2.7);
        seconds = Number::whole(15);
        locator = std::string(6, ' ');
        leftDegrees = leftSeconds = leftLocator = 0;
        events.clear();
        dlg.reset();
        dlg = std::make_unique<Dialog>(QStringLiteral("KITTEST"));
        // Per the typing tests, "999" holds three digits, "99.99" two digits and two decimals, and
        // "!!99!!" two letters, two digits and two letters, with letters upper-cased.
        dlg->edit(4001)->bindNumber(degrees, "999");
        dlg->edit(4002)->bindNumber(seconds, "99.99");
        dlg->edit(4003)->bindText(locator, "!!99!!");
        // A leaving action that returns false keeps the focus in its field; this one's answer
        // follows acceptDegrees.
        dlg->edit(4001)->onLeave([this] {
            ++leftDegrees;
            events.push_back("leave 4001");
            return acceptDegrees;
        });
        dlg->edit(4002)->onLeave([this] {
            ++leftSeconds;
            return true;
        });
        // Logs whether the user changed the text, and refuses any locator starting with 'S' after
        // showing a Stop box.
        dlg->edit(4003)->onLeave([this] {
            ++leftLocator;
            events.push_back(edit(4003)->userChanged() ? "leave 4003 changed" : "leave 4003 unchanged");
            if (locator[0] == 'S') {
                showMessageBox(BoxKind::Stop, "Locator erroneo", "Stop");
                return false;
            }
            return true;
        });
    }
    // The dialog is destroyed first, because as a panel it sits inside screen. The setting is
    // cleared before screen is freed, so it does not point at a destroyed widget.
    void TearDown() override {
        dlg.reset();
        kitSettings().screen = nullptr;
        screen.reset();
    }
    // Opens the dialog and waits for activation. The dialog must be a window of its own exactly
    // when no screen is set.
    void open() {
        dlg->open();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        ASSERT_EQ(dlg->isWindow(), !GetParam());
    }
    MaskedEdit* edit(int id) { return dlg->edit(id); }
    QString shown(int id) { return dlg->edit(id)->text(); }

    Number degrees = Number::computed(2.7);
    Number seconds = Number::whole(15);
    std::string locator = std::string(6, ' ');
    bool acceptDegrees = true;
    int leftDegrees = 0, leftSeconds = 0, leftLocator = 0;
    std::vector<std::string> events;
    std::unique_ptr<QWidget> screen;
    std::unique_ptr<Dialog> dlg;
};

// testing::Bool gives false, then true; the name generator labels them window and panel.
INSTANTIATE_TEST_SUITE_P(AsWindowAndAsPanel, KitDialog, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "panel" : "window"; });

TEST_P(KitDialog, TemplateBuildsTheControlsAtTheProgramScale) {
    EXPECT_EQ(dlg->size(), QSize(240, 175)) << "144 units are 252 pixels, kept within the 240-pixel screen";
    // At 1.75 pixels a unit (252 / 144), field units (48, 8) sized 24 by 12 land at (84, 14) with
    // 42 by 21 pixels. Label units (8, 60, 60, 8) give (14, 105, 105, 14).
    EXPECT_EQ(edit(4001)->geometry(), QRect(84, 14, 42, 21));
    EXPECT_EQ(dlg->label(4004)->geometry(), QRect(14, 105, 105, 14));
    EXPECT_EQ(edit(4001)->accessibleName(), "Grados");
    EXPECT_EQ(dlg->button(1)->accessibleName(), "Calcular");
    EXPECT_FALSE(edit(4005)->isVisibleTo(dlg.get()));
    // IDs are typed: asking for a field by a label's ID, or by an unknown ID, throws.
    EXPECT_THROW(dlg->edit(4004), RuntimeError) << "a label is no field";
    EXPECT_THROW(dlg->edit(4999), RuntimeError);
    EXPECT_THROW(Dialog(QStringLiteral("NOSUCHDIALOG")), RuntimeError);

    open();
    // Template order is tab order: the fields, then the buttons; labels and frames take no focus.
    QStringList order;
    // Records the focused control, then tabs, five times over: one pass across the fields and
    // buttons.
    for (int i = 0; i < 5; ++i) {
        order << QApplication::focusWidget()->accessibleName();
        keys("\t");
    }
    EXPECT_EQ(order, QStringList({"Grados", "Segundos", "Locator", "Calcular", "Cancelar"}));
}

// Each broken template must throw RuntimeError, including an otherwise well-formed one that names
// another dialog.
TEST(DialogTemplate, MalformedTemplatesAreReported) {
    const struct {
        const char* name;
        const char* json;
    } cases[] = {
        {"not json", "{"},
        {"another dialog's name", R"({"dialog": "OTHER", "size": [10, 10], "controls": []})"},
        {"size without height", R"({"dialog": "T", "size": [10], "controls": []})"},
        {"unknown kind", R"({"dialog": "T", "size": [10, 10], "controls": [{"kind": "dial", "at": [0, 0], "size": [1, 1]}]})"},
        {"unknown alignment", R"({"dialog": "T", "size": [10, 10], "controls": [{"kind": "label", "at": [0, 0], "size": [1, 1], "align": "up"}]})"},
        {"position missing", R"({"dialog": "T", "size": [10, 10], "controls": [{"kind": "label", "size": [1, 1]}]})"},
    };
    for (const auto& c : cases) EXPECT_THROW(parseDialogTemplate(c.json, QStringLiteral("T")), RuntimeError) << c.name;

    // A valid template keeps its rectangle in template units, unscaled, and "center" becomes
    // Qt::AlignHCenter.
    const DialogTemplate t = parseDialogTemplate(
        R"({"dialog": "T", "size": [134, 73], "caption": "Sobre", "controls": [
            {"id": 201, "kind": "label", "at": [16, 32], "size": [96, 8], "align": "center", "text": "x"}]})",
        QStringLiteral("T"));
    EXPECT_TRUE(t.hasCaption);
    EXPECT_EQ(t.caption, "Sobre");
    ASSERT_EQ(t.controls.size(), 1u);
    EXPECT_EQ(t.controls[0].id, 201);
    EXPECT_EQ(t.controls[0].units, QRect(16, 32, 96, 8));
    EXPECT_EQ(t.controls[0].align, Qt::AlignHCenter);
}

// Typing into a field and leaving it: what the field shows afterwards and what its value holds.
TEST_P(KitDialog, TypingAndLeavingAFieldSetsItsValue) {
    const struct {
        const char* name;
        int id;
        QString keys;  // typed after the field gained the focus
        QString shown;
        double value;  // the number bound to a numeric field
        std::string text;  // the text bound to the locator
    } cases[] = {
        {"first key clears", 4001, "5\t", "  5", 5, {}},
        {"minus makes it negative", 4001, "-3\t", " -3", -3, {}},
        {"typed minus zero keeps its sign", 4001, "-0\t", " -0", -0.0, {}},
        {"refused letter leaves the rest", 4001, "1x2\t", " 12", 12, {}},
        {"point jumps to the decimals", 4002, "5.5\t", " 5.50", 5.5, {}},
        {"comma does too", 4002, "1,25", " 1.25", 1.25, {}},
        {"editing keys before typing keep the text", 4002, "\x05\x7f\x7f" "25", "15.25", 15.25, {}},
        {"letters turned to upper case", 4003, "jm19jk", "JM19JK", 0, "JM19JK"},
        {"a square is padded with blanks", 4003, "in80\t", "IN80  ", 0, "IN80  "},
        {"a letter refused where a digit goes", 4003, "jm1x", "JM1   ", 0, std::string(6, ' ')},
    };
    for (const auto& c : cases) {
        // Calling SetUp again gives each case a fresh dialog and fresh bound values.
        SetUp();
        open();
        dlg->edit(c.id)->setFocus(Qt::TabFocusReason);
        keys(c.keys);
        EXPECT_EQ(shown(c.id), c.shown) << c.name << ": " << c.keys.toStdString();
        // The locator's value is set only when the focus leaves the field, so it is checked only
        // then. "jm1x" stops at the refused x and keeps the focus.
        if (c.id == 4003) {
            if (QApplication::focusWidget() != edit(4003)) {
                EXPECT_EQ(locator, c.text) << c.name;
            }
        } else {
            const double value = c.id == 4001 ? degrees.value() : seconds.value();
            EXPECT_EQ(value, c.value) << c.name;
            // -0.0 equals 0.0, so only signbit shows that a typed minus zero kept its sign.
            EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.name;
        }
        dlg.reset();
    }
}

TEST_P(KitDialog, UnchangedTextLeavesTheValueAlone) {
    open();
    // The mask has three columns and no decimals.
    EXPECT_EQ(shown(4001), "  3") << "2.7 shows rounded";
    keys("\t");
    EXPECT_EQ(degrees.value(), 2.7) << "the field's text goes back into the value only when changed";
    EXPECT_EQ(leftDegrees, 1) << "the leaving action runs all the same";
    EXPECT_EQ(QApplication::focusWidget(), edit(4002));
}

TEST_P(KitDialog, FillingTheLastPositionMovesOnAndRunsTheAction) {
    open();
    // Counts each refused character through the field's refused signal.
    QSignalSpy beeps(edit(4001), &MaskedEdit::refused);
    keys("a");
    EXPECT_EQ(beeps.count(), 1) << "a refused character beeps";
    // "123" fills all three positions, so the focus moves on by itself and the leaving action runs
    // once; "1525" then fills "99.99" the same way.
    keys("123");
    EXPECT_EQ(QApplication::focusWidget(), edit(4002)) << "three digits fill \"999\"";
    EXPECT_EQ(degrees.value(), 123);
    EXPECT_EQ(leftDegrees, 1);
    keys("1525");
    EXPECT_EQ(QApplication::focusWidget(), edit(4003));
    EXPECT_EQ(seconds.value(), 15.25);

    // In confirm mode, a full field keeps the focus until Enter, which then leaves the field like
    // Tab and runs the action.
    kitSettings().confirmMode = true;
    keys("jm19jk");
    EXPECT_EQ(QApplication::focusWidget(), edit(4003)) << "with confirm mode on the field waits for Enter";
    EXPECT_EQ(leftLocator, 0);
    keys("\n");
    EXPECT_EQ(QApplication::focusWidget(), dlg->button(1)) << "Enter moves on like Tab";
    EXPECT_EQ(locator, "JM19JK");
    EXPECT_EQ(leftLocator, 1);
    kitSettings().confirmMode = false;
}

TEST_P(KitDialog, RefusedLeaveWithABoxPutsTheFocusBackOnce) {
    open();
    // boxes.seen() records each box shown, with its text.
    test::BoxAnswerer boxes;
    boxes.ignore(dlg.get());
    keys("\t\t");
    const int leftBefore = leftDegrees + leftSeconds;
    // "sj19" makes a locator starting with S, so leaving is refused with a Stop box and the focus
    // goes back to the field.
    keys("sj19\t");
    ASSERT_TRUE(test::waitFor([&] { return !boxes.seen().empty(); }));
    // Gives a second box time to appear if the leaving action ran twice.
    QTest::qWait(100);
    ASSERT_EQ(boxes.seen().size(), 1u) << "one box, no second leaving action";
    EXPECT_EQ(boxes.seen()[0].text, "Locator erroneo");
    EXPECT_TRUE(test::waitFor([&] { return QApplication::focusWidget() == edit(4003); }));
    EXPECT_EQ(leftLocator, 1);
    EXPECT_EQ(leftDegrees + leftSeconds, leftBefore) << "no other field was left";

    // A tap on "C&alcular" while the field is wrong: the check comes first and voids the press.
    bool calculated = false;
    dlg->onClick(1, [&] { calculated = true; });
    // The click leaves the field first; the leaving action refuses again with a second box, and
    // the button's action does not run.
    QTest::mouseClick(dlg->button(1), Qt::LeftButton);
    ASSERT_TRUE(test::waitFor([&] { return boxes.seen().size() == 2; }));
    EXPECT_TRUE(test::waitFor([&] { return QApplication::focusWidget() == edit(4003); }));
    EXPECT_FALSE(calculated);

    // Corrected, the same tap computes.
    keys("JM19JK");
    // Lets that move finish before the click.
    QApplication::processEvents();
    QTest::mouseClick(dlg->button(1), Qt::LeftButton);
    EXPECT_TRUE(test::waitFor([&] { return calculated; }));
    EXPECT_EQ(boxes.seen().size(), 2u);
}

TEST_P(KitDialog, CancelClosesWithoutTheLeavingAction) {
    const struct {
        const char* name;
        bool byButton;
    } cases[] = {{"the cancel button", true}, {"Escape", false}};
    for (const auto& c : cases) {
        SetUp();
        open();
        test::BoxAnswerer boxes;
        boxes.ignore(dlg.get());
        edit(4003)->setFocus(Qt::TabFocusReason);
        // "S" makes a locator that the leaving action would refuse. Cancelling must skip that
        // action, so no box appears.
        keys("S");
        if (c.byButton)
            QTest::mouseClick(dlg->button(2), Qt::LeftButton);
        else
            keys("\x1b");
        EXPECT_TRUE(test::waitFor([&] { return !dlg->isVisible(); })) << c.name;
        // Gives a late box time to show.
        QTest::qWait(50);
        EXPECT_TRUE(boxes.seen().empty()) << c.name << ": a wrong entry never keeps a user from cancelling";
        EXPECT_EQ(leftLocator, 0) << c.name;
        EXPECT_EQ(dlg->result(), QDialog::Rejected);
        dlg.reset();
    }
}

// onCloseCheck is asked on each way of closing: Escape, the cancel button and close(). A false
// answer keeps the dialog open, so two refusals make asked 2, and close() with allow set makes it
// 3.
TEST_P(KitDialog, CloseCheckCanKeepTheDialogOpen) {
    bool allow = false;
    int asked = 0;
    dlg->onCloseCheck([&] {
        ++asked;
        return allow;
    });
    open();
    keys("\x1b");
    EXPECT_TRUE(dlg->isVisible());
    QTest::mouseClick(dlg->button(2), Qt::LeftButton);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(asked, 2);
    allow = true;
    dlg->close();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(asked, 3);
}

TEST_P(KitDialog, EnableConditionsFollowShowActionsAndLeaving) {
    bool seconds_on = false;
    // Trace: the dialog opens with seconds_on false, so 4002 is disabled and Tab from 4001 skips
    // to 4003. refreshAll does not re-evaluate. Leaving 4003 does, which enables 4002. The click
    // then flips seconds_on back, and 4002 is disabled again.
    dlg->form().enableWhen(edit(4002), [&] { return seconds_on; });
    int clicks = 0;
    dlg->onClick(1, [&] {
        ++clicks;
        seconds_on = !seconds_on;
    });
    open();
    EXPECT_FALSE(edit(4002)->isEnabled()) << "evaluated when shown";
    keys("\t");
    EXPECT_EQ(QApplication::focusWidget(), edit(4003)) << "a disabled field is passed over";
    seconds_on = true;
    dlg->form().refreshAll();
    EXPECT_FALSE(edit(4002)->isEnabled()) << "a refresh does not evaluate";
    keys("\t");
    EXPECT_TRUE(edit(4002)->isEnabled()) << "evaluated when the focus leaves a control";
    QTest::mouseClick(dlg->button(1), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(edit(4002)->isEnabled()) << "evaluated after a button action";
}

TEST_P(KitDialog, AccessKeysLabelsAndRefresh) {
    open();
    int clicks = 0;
    dlg->onClick(1, [&] { ++clicks; });
    // The & in "C&alcular" makes Alt+A its access key.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(test::waitFor([&] { return clicks == 1; })) << "Alt+A presses \"C&alcular\"";

    Label* result = dlg->label(4004);
    // Colours are read with red in the lowest byte. 8388608 is 128 × 65536, so the 128 falls in
    // the third byte, blue, giving (0, 0, 128).
    result->setColor(8388608);
    EXPECT_EQ(result->palette().color(QPalette::WindowText), QColor(0, 0, 128)) << "red in the lowest byte";
    // setBytes takes single-byte text and the label shows it converted.
    result->setBytes(std::string("       284") + char(186));
    EXPECT_EQ(result->text(), QString::fromUtf8("       284\u00ba"));
    EXPECT_EQ(result->accessibleName(), "Resultado");

    // Assigning the bound number does not redraw the field; refresh() does. 1000 needs four
    // digits, more than "999" holds, so the field shows asterisks.
    degrees = Number::whole(-45);
    EXPECT_EQ(shown(4001), "  3") << "the field shows its value until refreshed";
    edit(4001)->refresh();
    EXPECT_EQ(shown(4001), "-45");
    degrees = Number::whole(1000);
    edit(4001)->refresh();
    EXPECT_EQ(shown(4001), "***") << "a value that does not fit";
}

TEST_P(KitDialog, TabOrEnterRightAfterAnAutomaticMoveIsTakenAsDone) {
    open();
    keys("123");  // fills "999": the focus moves on to the seconds by itself
    ASSERT_EQ(QApplication::focusWidget(), edit(4002));
    // The first Tab after an automatic move is swallowed, since the focus already moved where the
    // user meant.
    keys("\t");
    EXPECT_EQ(QApplication::focusWidget(), edit(4002)) << "the Tab of habit lands where the user meant";
    keys("1525");
    ASSERT_EQ(QApplication::focusWidget(), edit(4003));
    keys("\n");
    EXPECT_EQ(QApplication::focusWidget(), edit(4003)) << "Enter likewise";
    keys("\t");
    // A second Tab moves as usual.
    EXPECT_EQ(QApplication::focusWidget(), dlg->button(1)) << "only the first key is taken as done";
    EXPECT_EQ(degrees.value(), 123);
    EXPECT_EQ(seconds.value(), 15.25);

    // Any other key first, and the Tab moves as always; a step back is never taken as done.
    edit(4001)->setFocus(Qt::TabFocusReason);
    // After "456" the focus is on 4002. Another key typed there first makes the following Tab move
    // on to 4003.
    keys("456\x05\t");
    EXPECT_EQ(QApplication::focusWidget(), edit(4003));
    edit(4001)->setFocus(Qt::TabFocusReason);
    // After "789" moves the focus to 4002, the backspace steps back to 4001 and is not swallowed.
    keys("789\b");
    EXPECT_EQ(QApplication::focusWidget(), edit(4001));
}

TEST_P(KitDialog, TypingOverATextFieldReplacesIt) {
    enum class Before { Nothing, SelectAll, DoubleClick };
    const struct {
        const char* name;
        Before before;
        QString keys;
        QString shown;
    } cases[] = {
        {"the first key replaces the text", Before::Nothing, "IN80\t", "IN80  "},
        {"erasing first edits the text", Before::Nothing, "\x05\x7f\x7f" "AA\t", "JM19AA"},
        {"typing replaces a selection", Before::SelectAll, "io\t", "IO    "},
        {"a double click selects", Before::DoubleClick, "IN80\t", "IN80  "},
        {"Delete clears a selection", Before::SelectAll, QString(QChar(0x7f)) + "\t", "      "},
    };
    for (const auto& c : cases) {
        SetUp();
        // Set before open(), so the field shows "JM19JK" from the start.
        locator = "JM19JK";
        open();
        MaskedEdit* field = edit(4003);
        field->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(field->text(), "JM19JK");
        if (c.before == Before::SelectAll) QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        // The double click lands near the left edge, over the first characters, at mid-height.
        if (c.before == Before::DoubleClick) QTest::mouseDClick(field, Qt::LeftButton, {}, QPoint(8, field->height() / 2));
        keys(c.keys);
        EXPECT_EQ(field->text(), c.shown) << c.name;
        // The text is padded with blanks to six, and the bound locator matches what is shown.
        EXPECT_EQ(qs(locator), c.shown) << c.name << ": the value follows";
    }
}

TEST_P(KitDialog, TheLeavingActionKnowsWhetherTheUserChangedTheText) {
    open();
    test::BoxAnswerer boxes;
    boxes.ignore(dlg.get());
    edit(4003)->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    events.clear();
    keys("\t");      // through the field unchanged
    keys("\bJM\t");  // back, a new text
    keys("\b\t");    // back and through: the text accepted before is no longer new
    keys("\bS\t");   // refused: the text stays the user's until it is accepted
    ASSERT_TRUE(test::waitFor([&] { return !boxes.seen().empty() && QApplication::focusWidget() == edit(4003); }));
    keys("\t");
    ASSERT_TRUE(test::waitFor([&] { return boxes.seen().size() == 2; }));
    // The first Tab passes through unchanged. "JM" is new text. Once that text is accepted,
    // passing through again is unchanged. "S" is changed and refused. The next Tab leaves the same
    // refused text, still counted as changed, and the second box follows.
    EXPECT_EQ(events, (std::vector<std::string>{"leave 4003 unchanged", "leave 4003 changed", "leave 4003 unchanged",
                                               "leave 4003 changed", "leave 4003 changed"}));
}

TEST_P(KitDialog, AnAccessKeyLeavesTheFieldBeingEditedFirst) {
    dlg->onClick(1, [this] { events.push_back("C&alcular"); });
    open();
    keys("5");
    // Alt+A while 4001 holds the typed 5: the field is left first, and its action runs before the
    // button's.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(test::waitFor([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (std::vector<std::string>{"leave 4001", "C&alcular"}));
    EXPECT_EQ(degrees.value(), 5) << "the typed text is the value when the button acts";

    // A field whose action puts the focus back voids the press.
    test::BoxAnswerer boxes;
    boxes.ignore(dlg.get());
    edit(4003)->setFocus(Qt::TabFocusReason);
    keys("S");
    events.clear();
    // The refused leaving puts the focus back on 4003, so the press is dropped and only the
    // leaving is logged.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    ASSERT_TRUE(test::waitFor([&] { return !boxes.seen().empty() && QApplication::focusWidget() == edit(4003); }));
    // Gives a late button action time to show up in events.
    QTest::qWait(150);
    EXPECT_EQ(events, (std::vector<std::string>{"leave 4003 changed"}));
}

TEST(KitPanel, CentredOnThePocketScreen) {
    QWidget screen;
    // The screen is placed away from the origin, so the check works in global coordinates. The
    // 2-pixel tolerance covers odd differences such as 320 − 175 = 145, which cannot be halved
    // exactly.
    screen.setGeometry(300, 200, 240, 320);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    kitSettings().screen = &screen;
    Dialog dlg(QStringLiteral("KITTEST"));
    dlg.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    EXPECT_EQ(dlg.parentWidget(), &screen) << "a panel inside the screen, not a window of its own";
    EXPECT_FALSE(dlg.isWindow());
    const QPoint centre = dlg.mapToGlobal(dlg.rect().center());
    const QPoint expected = screen.mapToGlobal(screen.rect().center());
    EXPECT_LE((centre - expected).manhattanLength(), 2) << "dialog centre " << centre.x() << "," << centre.y();
    // Closed before the setting is cleared.
    dlg.done(QDialog::Rejected);
    kitSettings().screen = nullptr;
}

}  // namespace
}  // namespace zentrav
