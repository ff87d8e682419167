// SPDX-License-Identifier: GPL-3.0-or-later
// The ready-made boxes on the offscreen platform, answered the way a user would: the choice box,
// the progress boxes and their work, the date box, REFRESCA, AJUSTA and the printer's stop box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <optional>

#include "kit/boxes.h"
#include "kit/controls.h"
#include "kit/maskededit.h"
#include "kit/qtext.h"
#include "kit/screen.h"
#include "kit/settings.h"
#include "platform/printer.h"
#include "support/boxes.h"
#include "support/modal.h"
#include "support/tempdir.h"

namespace zentrav {
namespace {

// The kit's settings as the program fills them at start: the default title of a choice box, the
// application's name and version.
class Boxes : public testing::Test {
protected:
    // Two different titles are set so each test can tell which one a box used: the choice box
    // takes defaultBoxTitle ("Zentrav 8.8.0" in the ALERT test) while MSGMETER's closing box takes
    // applicationTitle ("Zentrav 8.2.1").
    void SetUp() override {
        kitSettings().defaultBoxTitle = "Zentrav 8.8.0";
        kitSettings().applicationTitle = "Zentrav 8.2.1";
    }
    // kitSettings() is shared by every test in the process, so each field set here or in a test is
    // reset; the screen test points screen at a QWidget on its own stack, which would be left
    // dangling for the next test.
    void TearDown() override {
        kitSettings().defaultBoxTitle.clear();
        kitSettings().applicationTitle.clear();
        kitSettings().screen = nullptr;
    }
};

// The message boxes seen (the progress boxes, which Escape does not close, are left out).
std::vector<test::SeenBox> messageBoxes(const test::BoxAnswerer& answerer) {
    std::vector<test::SeenBox> boxes;
    // A progress box has no buttons, so an empty button list is what tells it apart from a message
    // box here.
    for (const test::SeenBox& b : answerer.seen())
        if (!b.buttons.isEmpty()) boxes.push_back(b);
    return boxes;
}

// ---------------------------------------------------------------------------------------------
// ALERT

TEST_F(Boxes, AlertLaysOutItsButtonsInUnitsOfTwoPixelsAndFocusesTheDefault) {
    // Two options of two characters, default 2: F = 224 - 24 = 200, G = 200 / 3, each button
    // (12 + 200/3) / 2 = 39.33 units wide; the first at 6 units, the second 6 after the first.
    QRect first, second, message;
    QString focused, title;
    QSize size;
    // The callback runs while ALERT's box is up and modal, so every value is copied out before the
    // Enter key ends the box.
    test::WhenShown<AlertBox> look([&](AlertBox& box) {
        first = box.buttons().at(0)->geometry();
        second = box.buttons().at(1)->geometry();
        message = box.message()->geometry();
        if (auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget())) focused = button->text();
        title = box.windowTitle();
        size = box.size();
        // Enter goes to the focused button, which is the default "No", so ALERT answers 2.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(ALERT("Borrar?", {"Si", "No"}, 2), 2);
    ASSERT_TRUE(look.ran());
    // The box is 224 x 100 pixels, and a unit is two pixels: the first button runs from 6 to 45.33
    // units (12 to 90.67 px), giving x 12 and width 79; the second runs from 51.33 to 90.67 units
    // (102.67 to 181.33 px), giving x 103 and width 78; a row at 18 units, 13 high, is y 36,
    // height 26.
    EXPECT_EQ(size, QSize(224, 100));
    EXPECT_EQ(first, QRect(12, 36, 79, 26)) << "6 to 45.33 units, row at 18, 13 high";
    EXPECT_EQ(second, QRect(103, 36, 78, 26)) << "51.33 to 90.67 units";
    EXPECT_EQ(message, QRect(0, 4, 76, 30)) << "(6 x 7 - 4) x 15 units at 0, 2";
    EXPECT_EQ(title, "Zentrav 8.8.0");
    EXPECT_EQ(focused, "No");
}

// Each span follows width = (6 x characters + G) / 2 units, with F = 224 - 6 x all characters, G =
// F / (options + 1), the first button at 6 and 6 between buttons; for example one option of 4
// gives F = 200, G = 100, width 62.
TEST(AlertGeometry, FollowsTheRowFormulaAndNarrowsARowPastTheBoxEdge) {
    const struct {
        const char* name;
        std::vector<std::string> options;
        std::vector<AlertBox::Span> spans;
    } cases[] = {
        {"one option of 4", {"Vale"}, {{6, (24 + 200 / 2.0) / 2}}},
        {"three of 1, 2 and 3", {"A", "Bb", "Ccc"}, {{6, (6 + 188 / 4.0) / 2}, {6 + 26.5 + 6, (12 + 47) / 2.0},
                                                     {6 + 26.5 + 6 + 29.5 + 6, (18 + 47) / 2.0}}},
        // 40 characters leave F = -16 and two buttons of 57.33 units: the row would end at 126.67
        // units, past the box's 112. Narrowed to end at 109, each button is 97 / 2 units wide.
        {"long options", {std::string(20, 'x'), std::string(20, 'y')}, {{6, 48.5}, {60.5, 48.5}}},
        // 22 characters: buttons of 32.5, 38.5 and 29.5 units would end at 118.5; narrowed in
        // proportion to the 91 units left beside the gaps, the row ends at 109.
        {"three long options", {"Guardar", "Descartar", "Volver"},
         {{6, 32.5 * 91 / 100.5}, {12 + 32.5 * 91 / 100.5, 38.5 * 91 / 100.5}, {18 + 71 * 91 / 100.5, 29.5 * 91 / 100.5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<AlertBox::Span> spans = AlertBox::buttonSpans(c.options);
        ASSERT_EQ(spans.size(), c.spans.size());
        for (std::size_t i = 0; i < spans.size(); ++i) {
            EXPECT_DOUBLE_EQ(spans[i].left, c.spans[i].left) << "button " << i + 1;
            EXPECT_DOUBLE_EQ(spans[i].width, c.spans[i].width) << "button " << i + 1;
        }
    }
}

TEST_F(Boxes, AlertCaptionsFitTheirButtonsInsideTheBox) {
    QStringList cut;
    test::WhenShown<AlertBox> look([&](AlertBox& box) {
        for (QPushButton* b : box.buttons())
            if (b->fontMetrics().horizontalAdvance(b->text()) + 8 > b->width() || b->geometry().right() >= box.width() - 4)
                cut << b->text();
        // Rejecting closes the box without a choice, so ALERT answers -1.
        box.reject();
    });
    EXPECT_EQ(ALERT("La tabla ha cambiado", {"Guardar", "Descartar", "Volver"}, 1), -1);
    ASSERT_TRUE(look.ran());
    EXPECT_TRUE(cut.isEmpty()) << cut.join(", ").toStdString();
}

TEST_F(Boxes, AlertAnswersWithTheButtonPressedOrMinusOne) {
    enum class Do { EnterOnFocus, Escape, CloseBox, TabThenEnter, TapFirst, TapThird, SpaceOnFocus };
    const struct {
        const char* name;
        int defaultOption;
        Do act;
        // With a default of 0 or past the last option (7 with three options), the first button
        // takes the focus, so Enter or Space answers 1.
        int focusedFirst;  // the option focused when the box is first shown
        int expected;
    } cases[] = {
        {"Enter on the default 2", 2, Do::EnterOnFocus, 2, 2},
        {"Escape", 2, Do::Escape, 2, -1},
        {"title-bar close", 2, Do::CloseBox, 2, -1},
        {"default 0 focuses the first", 0, Do::EnterOnFocus, 1, 1},
        {"default past the options focuses the first", 7, Do::SpaceOnFocus, 1, 1},
        {"Tab moves the choice on", 2, Do::TabThenEnter, 2, 3},
        {"a tap on another button chooses it", 3, Do::TapFirst, 3, 1},
        {"a tap on the default", 3, Do::TapThird, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case so a box that never shows leaves 0 rather than the last case's
        // value.
        int focusedFirst = 0;
        test::WhenShown<AlertBox> answer([&](AlertBox& box) {
            // Read before any key, this is the button that had the focus when the box first
            // showed.
            focusedFirst = box.choice();
            QWidget* focus = QApplication::focusWidget();
            switch (c.act) {
            case Do::EnterOnFocus: QTest::keyClick(focus, Qt::Key_Return); break;
            case Do::SpaceOnFocus: QTest::keyClick(focus, Qt::Key_Space); break;
            case Do::Escape: QTest::keyClick(focus, Qt::Key_Escape); break;
            case Do::CloseBox: box.close(); break;
            case Do::TabThenEnter:
                QTest::keyClick(focus, Qt::Key_Tab);
                // Lets the focus move from Tab take effect before focusWidget() is asked for the
                // button that gets Enter.
                QApplication::processEvents();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                break;
            case Do::TapFirst: QTest::mouseClick(box.buttons()[0], Qt::LeftButton); break;
            case Do::TapThird: QTest::mouseClick(box.buttons()[2], Qt::LeftButton); break;
            }
        });
        EXPECT_EQ(ALERT("Elija", {"Uno", "Dos", "Tres"}, c.defaultOption, std::string("Opciones")), c.expected);
        EXPECT_TRUE(answer.ran());
        // Each action (a key, a tap or a close) has to end the box; none of them leaves it open
        // after the callback.
        EXPECT_FALSE(answer.leftOpen());
        EXPECT_EQ(focusedFirst, c.focusedFirst);
    }
}

TEST_F(Boxes, AlertPutsTheFocusBackOnTheDefaultEachTimeTheBoxIsDrawn) {
    int afterTab = 0, afterRepaint = 0;
    test::WhenShown<AlertBox> answer([&](AlertBox& box) {
        // Tab moves the focus to "Dos", and the current choice follows the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        afterTab = box.choice();
        // Drawing the box again puts the focus back on the default "Uno", so the Enter that
        // follows answers 1, not 2.
        box.repaint();
        afterRepaint = box.choice();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(ALERT("Elija", {"Uno", "Dos"}, 1), 1);
    EXPECT_EQ(afterTab, 2) << "the button that takes the focus is the current choice";
    EXPECT_EQ(afterRepaint, 1) << "the box drawn again focuses the default";
}

TEST_F(Boxes, AlertWithoutOptionsShowsTheMessageInAnInformationBox) {
    // The answerer is built before ALERT so it is active while the box is shown.
    test::BoxAnswerer answerer;
    // With no options there are no buttons to choose from, so ALERT answers -1 after the user
    // closes the message box.
    EXPECT_EQ(ALERT("Sin opciones"), -1);
    const auto boxes = messageBoxes(answerer);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Information");
    EXPECT_EQ(boxes[0].text, "Sin opciones");
    EXPECT_EQ(boxes[0].buttons, QStringList{"Aceptar"});
}

// ---------------------------------------------------------------------------------------------
// MSGMETER and MSGEVO

// Counts the paints of progress boxes, to tell when their work runs.
class PaintCounter : public QObject {
public:
    // Filtering on qApp sees the events of every object, including progress boxes created later.
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only paints of a ProgressBox are counted; returning false lets each event still reach
        // its widget.
        if (event->type() == QEvent::Paint && qobject_cast<ProgressBox*>(watched)) ++paints;
        return false;
    }
};

TEST_F(Boxes, MsgMeterWithoutArgumentsShowsTheDefaultsThenTheConcludedBox) {
    test::BoxAnswerer answerer;
    // With no action the progress box still ends with the "Proceso concluido" message box.
    MSGMETER();
    const auto boxes = messageBoxes(answerer);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Proceso concluido");
    EXPECT_EQ(boxes[0].title, "Zentrav 8.2.1") << "the application's name and version, not the default box title";
    // No modal box is left open once MSGMETER returns.
    EXPECT_EQ(activeModal(), nullptr);
}

TEST_F(Boxes, MsgMeterRunsItsActionOnceTheBoxIsDrawnAndMovesTheMeter) {
    test::BoxAnswerer answerer;
    PaintCounter painted;
    int calls = 0, paintsBefore = 0, rangeMax = -1, value = -1;
    // flagOnEntry and escapeClosed start true so the checks below that expect false show what the
    // action really saw.
    bool flagOnEntry = true, visible = false, escapeClosed = true;
    QString text, title, concludedTitle;
    QRect textAt, meterAt;
    MSGMETER(
        [&](QProgressBar& meter, Label& label, QDialog& box, bool& flag) {
            ++calls;
            // The paints counted so far show whether the box had been drawn when the action began.
            paintsBefore = painted.paints;
            // The action gets the flag as false and sets it to true.
            flagOnEntry = flag;
            flag = true;
            visible = box.isVisible();
            rangeMax = meter.maximum();
            value = meter.value();
            text = label.text();
            title = box.windowTitle();
            textAt = label.geometry();
            meterAt = meter.geometry();
            // Escape is pressed while the action runs; processEvents delivers it before the box's
            // visibility is read.
            QTest::keyClick(&box, Qt::Key_Escape);
            QApplication::processEvents();
            escapeClosed = !box.isVisible();
            // The action takes over the meter, whose range starts at 0 to 10 with value 0, and
            // moves it to 3 of 3.
            meter.setRange(0, 3);
            for (int i = 1; i <= 3; ++i) meter.setValue(i);
            label.setBytes("Hecho");
        },
        std::string("Copiando"), std::string("Copia"));
    EXPECT_EQ(calls, 1);
    EXPECT_GE(paintsBefore, 1) << "the action ran before the box was drawn";
    EXPECT_TRUE(visible);
    EXPECT_FALSE(flagOnEntry);
    EXPECT_EQ(rangeMax, 10);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(text, "Copiando");
    EXPECT_EQ(title, "Copia");
    EXPECT_EQ(textAt, QRect(24, 4, 160, 20));
    EXPECT_EQ(meterAt, QRect(6, 30, 180, 20));
    EXPECT_FALSE(escapeClosed) << "the box stays until the work is done";
    const auto boxes = messageBoxes(answerer);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Proceso concluido");
}

TEST_F(Boxes, MsgEvoShowsTwoLinesRunsItsActionAndClosesWithoutAMessage) {
    test::BoxAnswerer answerer;
    PaintCounter painted;
    struct Seen {
        int calls = 0, paintsBefore = 0;
        QString first, second, title;
        QRect firstAt, secondAt;
    };
    const struct {
        const char* name;
        bool withAction;
        std::optional<std::string> title;
        std::string first, second;
        const char* expectedTitle;
    } cases[] = {
        {"no arguments", false, {}, "", "", "Espere por favor"},
        {"texts, a title and an action", true, std::string("Indexando"), "Tabla 1", "Registro 0", "Indexando"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        QString shownTitle;
        // Records the title of each progress box as it shows, including the one in the case with
        // no action.
        test::WhenShown<ProgressBox> look([&](ProgressBox& box) { shownTitle = box.windowTitle(); });
        EvoAction action;
        if (c.withAction)
            action = [&](Label& first, Label& second, QDialog& box) {
                ++seen.calls;
                seen.paintsBefore = painted.paints;
                seen.first = first.text();
                seen.second = second.text();
                seen.title = box.windowTitle();
                seen.firstAt = first.geometry();
                seen.secondAt = second.geometry();
                // The action may change its labels while the box is open.
                second.setBytes("Registro 1");
            };
        // A missing title gives "Espere por favor"; the case without an action shows the box and
        // closes it.
        MSGEVO(action, c.first, c.second, c.title);
        EXPECT_EQ(activeModal(), nullptr) << "the box closed when the work was done";
        // Unlike MSGMETER, MSGEVO ends without a "Proceso concluido" message box.
        EXPECT_TRUE(messageBoxes(answerer).empty());
        if (!c.withAction) continue;
        EXPECT_EQ(seen.calls, 1);
        EXPECT_GE(seen.paintsBefore, 1);
        EXPECT_EQ(seen.first, qs(c.first));
        EXPECT_EQ(seen.second, qs(c.second));
        EXPECT_EQ(seen.title, c.expectedTitle);
        EXPECT_EQ(seen.firstAt, QRect(24, 4, 160, 20));
        // The second line is 40 pixels wider than the first and sits 18 pixels below it.
        EXPECT_EQ(seen.secondAt, QRect(24, 22, 200, 20));
    }
}

// ---------------------------------------------------------------------------------------------
// DMSGGET

TEST_F(Boxes, DateBoxChangesTheCallersDateOnlyOnOk) {
    enum class Do { UpThenOk, OkUnchanged, UpThenCancel, UpThenEscape, UpThenClose, AltO };
    const struct {
        const char* name;
        Do act;
        bool confirmed;
        Date expected;
    } cases[] = {
        {"a day on, then Ok", Do::UpThenOk, true, Date::fromYmd(2008, 3, 6)},
        {"Ok without a change", Do::OkUnchanged, true, Date::fromYmd(2008, 3, 5)},
        {"the access key of Ok", Do::AltO, true, Date::fromYmd(2008, 3, 6)},
        {"a day on, then Cancel", Do::UpThenCancel, false, Date::fromYmd(2008, 3, 5)},
        {"a day on, then Escape", Do::UpThenEscape, false, Date::fromYmd(2008, 3, 5)},
        {"a day on, then the title-bar close", Do::UpThenClose, false, Date::fromYmd(2008, 3, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Date date = Date::fromYmd(2008, 3, 5);
        QString title, prompt, shown;
        test::WhenShown<DateBox> answer([&](DateBox& box) {
            title = box.windowTitle();
            prompt = box.prompt()->text();
            shown = box.picker()->text();
            // Every action but a plain Ok first selects the day and presses Up, so 5 March 2008
            // becomes 6 March in the picker.
            if (c.act != Do::OkUnchanged) {
                box.picker()->setFocus();
                box.picker()->setSelectedSection(QDateTimeEdit::DaySection);
                QTest::keyClick(box.picker(), Qt::Key_Up);
            }
            switch (c.act) {
            case Do::UpThenOk:
            case Do::OkUnchanged: QTest::mouseClick(box.okButton(), Qt::LeftButton); break;
            // Alt+O is the access key of "&Ok" and confirms just like a click.
            case Do::AltO: QTest::keyClick(&box, Qt::Key_O, Qt::AltModifier); break;
            case Do::UpThenCancel: QTest::mouseClick(box.cancelButton(), Qt::LeftButton); break;
            case Do::UpThenEscape: QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); break;
            case Do::UpThenClose: box.close(); break;
            }
        });
        // DMSGGET answers true only when confirmed; the caller's date changes only then.
        EXPECT_EQ(DMSGGET(std::string("Fecha"), "Vencimiento:", date), c.confirmed);
        EXPECT_TRUE(answer.ran());
        EXPECT_FALSE(answer.leftOpen());
        // Dates are compared through DTOS, which gives year, month and day as eight digits.
        EXPECT_EQ(DTOS(date), DTOS(c.expected));
        EXPECT_EQ(title, "Fecha");
        EXPECT_EQ(prompt, "Vencimiento:");
        // The picker shows the starting date day first, as 05-03-2008.
        EXPECT_EQ(shown, "05-03-2008");
    }
}

// An empty date stays empty unless the user picks a day: the box shows it blank, its calendar
// opens on today's month, and "&Ok" at once leaves the date empty.
TEST_F(Boxes, DateBoxKeepsAnEmptyDateEmptyUnlessADayIsPicked) {
    for (const bool pick : {false, true}) {
        SCOPED_TRACE(pick ? "a day picked" : "Ok at once");
        Date date;
        QString shown;
        QDate page;
        bool calendarShown = false;
        test::WhenShown<DateBox> answer([&](DateBox& box) {
            DatePicker* picker = box.picker();
            shown = picker->text();
            // The arrow at the picker's right end opens its calendar.
            QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(picker->width() - 4, picker->height() / 2));
            QCalendarWidget* calendar = picker->calendarWidget();
            calendarShown = calendar->isVisible();
            page = QDate(calendar->yearShown(), calendar->monthShown(), 1);
            // Emitting clicked stands for the user picking 6 March 2008; otherwise the calendar's
            // window is hidden without a choice.
            if (pick) emit calendar->clicked(QDate(2008, 3, 6));
            else calendar->window()->hide();
            QTest::mouseClick(box.okButton(), Qt::LeftButton);
        });
        EXPECT_TRUE(DMSGGET(std::string("Fecha"), "Vencimiento:", date));
        EXPECT_TRUE(answer.ran());
        EXPECT_FALSE(answer.leftOpen());
        EXPECT_EQ(shown.trimmed(), "") << "an empty date is shown blank";
        EXPECT_TRUE(calendarShown);
        const QDate today = QDate::currentDate();
        EXPECT_EQ(page, QDate(today.year(), today.month(), 1)) << "the calendar opens on today's month";
        // An empty date is eight spaces in DTOS; a picked day becomes "20080306".
        EXPECT_EQ(DTOS(date), pick ? "20080306" : "        ");
    }
}

TEST_F(Boxes, DateBoxStandsAtItsPlaceOnTheScreenWithItsControls) {
    QWidget screen;
    screen.setGeometry(40, 30, 240, 320);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    // The kit places the box inside this widget, which stands for the device's screen; TearDown
    // clears the pointer.
    kitSettings().screen = &screen;
    Date date = Date::fromYmd(2020, 12, 31);
    QPoint at;
    QSize size;
    QRect picker, ok, cancel;
    QString okText, cancelText, title;
    bool okDefault = false, inside = false;
    test::WhenShown<DateBox> answer([&](DateBox& box) {
        // The box's corner, frame included, from the screen's top-left corner.
        at = panelFrameGeometry(&box).topLeft();
        inside = screen.rect().contains(panelFrameGeometry(&box));
        size = box.size();
        picker = box.picker()->geometry();
        ok = box.okButton()->geometry();
        cancel = box.cancelButton()->geometry();
        okText = box.okButton()->text();
        cancelText = box.cancelButton()->text();
        okDefault = box.okButton()->isDefault();
        title = box.windowTitle();
        box.reject();
    });
    // With no title and an empty prompt the box is only rejected, so DMSGGET answers false.
    EXPECT_FALSE(DMSGGET({}, "", date));
    EXPECT_EQ(at, QPoint(23, 15));
    EXPECT_TRUE(inside) << "a panel of the pocket screen";
    EXPECT_EQ(size, QSize(190, 120));
    EXPECT_EQ(picker, QRect(12, 36, 100, 24));
    EXPECT_EQ(ok, QRect(12, 82, 70, 24));
    EXPECT_EQ(cancel, QRect(120, 82, 70, 24));
    EXPECT_EQ(okText, "&Ok");
    EXPECT_EQ(cancelText, "&Cancelar") << "in Spanish";
    EXPECT_TRUE(okDefault);
    EXPECT_EQ(title, "") << "no title given";
}

// ---------------------------------------------------------------------------------------------
// REFRESCA and AJUSTA

TEST(Refresca, EachControlReloadsWhatItIsBoundTo) {
    QWidget window;
    std::string caption = "antes";
    Number amount = Number::whole(7);
    Date date = Date::fromYmd(2001, 1, 2);
    auto* label = new Label(&window);
    label->bind([&] { return caption; });
    auto* edit = new MaskedEdit(&window);
    edit->bindNumber(amount, "999");
    auto* picker = new DatePicker(date, &window);
    auto* loose = new MaskedEdit(&window);
    loose->setText(QStringLiteral("suelto"));
    auto* plain = new Label(&window);
    plain->setBytes("fijo");

    // The bound text holds the byte 0xE9 for "é", and the label shows it as "después" only after
    // REFRESCA.
    caption = "despu\xe9s";
    amount = Number::whole(42);
    date = Date::fromYmd(2009, 10, 11);
    // Bound controls read their source only when refreshed.
    EXPECT_EQ(label->text(), "antes") << "nothing changes before the refresh";
    // A null entry in the list is accepted alongside the controls.
    REFRESCA({label, edit, picker, loose, plain, nullptr});
    EXPECT_EQ(label->text(), QString::fromUtf8("después"));
    // The "999" mask is three places wide, so 42 is shown right-aligned as " 42".
    EXPECT_EQ(edit->text(), " 42");
    EXPECT_EQ(picker->date(), QDate(2009, 10, 11));
    EXPECT_EQ(loose->text(), "suelto") << "a field bound to nothing is only redrawn";
    // A label given fixed bytes has nothing to reload and keeps its text.
    EXPECT_EQ(plain->text(), "fijo");
}

TEST(Ajusta, JustifiesTheFieldInPlaceAndAlwaysAnswersTrue) {
    const struct {
        const char* name;
        Value fill, side;
        const char* expected;
    } cases[] = {
        {"defaults: zeros on the left", {}, {}, "000123"},
        {"asterisks on the right", "*", "I", "123***"},
        {"lower-case side code", "-", "d", "---123"},
        {"only the first character of the fill", "xyz", "D", "xxx123"},
        {"unknown side code: the value stays", {}, "X", "12 3  "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        std::string value = "12 3  ";
        auto* field = new MaskedEdit(&window);
        field->bindText(value, "XXXXXX");
        // AJUSTA writes the result both to the bound string and to the field, and answers true,
        // even for an unknown side code.
        EXPECT_TRUE(AJUSTA(*field, c.fill, c.side));
        EXPECT_EQ(value, c.expected);
        EXPECT_EQ(field->text(), c.expected);
    }
}

// ---------------------------------------------------------------------------------------------
// SENDTEXT of the program

TEST_F(Boxes, SendTextShowsTheStopBoxWhenThereIsNoPrinter) {
    test::TempDir dir;
    // The file is inside a fresh temporary folder and does not exist, so opening the printer port
    // there fails.
    const std::string missing = dir.file("lp0");
    setenv(kPrinterVariable, missing.c_str(), 1);
    test::BoxAnswerer answerer;
    SENDTEXT("Hola\r\n");
    // The variable is removed right after the call, before any ASSERT can end the test early and
    // leave it set for later tests.
    unsetenv(kPrinterVariable);
    const auto boxes = messageBoxes(answerer);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No pudo abrise el puerto de impresora");
    EXPECT_EQ(boxes[0].title, "Stop");
    // The failed open does not create a file at the printer's path.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(missing)));
}

}  // namespace
}  // namespace zentrav
