// SPDX-License-Identifier: GPL-3.0-or-later
// The month calendar on the offscreen platform: the grid of six weeks and its colours, navigation
// by month and year, the long date in the title, and MSGDATE picking a date with a tap.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTest>

#include <optional>
#include <string>

#include "core/date.h"
#include "core/text.h"
#include "kit/calendar.h"
#include "kit/controls.h"
#include "kit/flatbutton.h"
#include "kit/maskededit.h"
#include "kit/qtext.h"
#include "support/modal.h"

namespace zentrav {
namespace {

// Shorthand so the case tables can spell dates as year, month, day.
Date ymd(int y, int m, int d) { return Date::fromYmd(y, m, d); }

// What a day button shows.
struct Cell {
    QString caption;
    // A packed colour value, compared against kMarkedColor, kMonthColor, kOtherColor or
    // kTodayColor.
    std::uint32_t color;
    // The pressed look; the tests expect it on the starting date's cell alone.
    bool sunken;
};

// Reads the button at index cell and copies what it shows, so tests compare plain values. Cells
// count row by row, from 0 at the top-left to 41 at the bottom-right.
Cell cellOf(const CalendarDialog& dialog, int cell) {
    const FlatButton* b = dialog.dayButtons().at(static_cast<std::size_t>(cell));
    return {b->text(), b->textColor(), b->sunken()};
}

// Lists the date of each pressed cell, each followed by a blank. One pressed cell gives its DTOS
// plus " ", and none gives an empty string. Comparing with a single date plus " " therefore proves
// that exactly one cell is pressed.
std::string sunkenDays(const CalendarDialog& dialog) {
    std::string days;
    for (std::size_t i = 0; i < dialog.dayButtons().size(); ++i)
        if (dialog.dayButtons()[i]->sunken()) days += DTOS(dialog.dayDate(static_cast<int>(i))) + " ";
    return days;
}

// Each case pairs a date with its long form in UTF-8. The day is padded with a blank to two
// columns (" 5") and the year to four (" 999").
TEST(LongDate, WeekdayDayMonthAndYear) {
    const struct {
        Date date;
        const char* utf8;
    } cases[] = {
        {ymd(2008, 3, 5), "Miércoles,  5 Marzo 2008"},
        {ymd(2008, 3, 12), "Miércoles, 12 Marzo 2008"},
        {ymd(2008, 2, 29), "Viernes, 29 Febrero 2008"},
        {ymd(2009, 1, 3), "Sábado,  3 Enero 2009"},
        {ymd(2000, 9, 10), "Domingo, 10 Septiembre 2000"},
        {ymd(999, 12, 31), "Martes, 31 Diciembre  999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        // fromUtf8 turns the accented expectation into the single-byte text that DDATETOSTRING
        // produces, so both sides compare in one character set.
        EXPECT_EQ(DDATETOSTRING(c.date), fromUtf8(c.utf8)) << "in the single-byte character set";
    }
    // An empty Date has no long form.
    EXPECT_EQ(DDATETOSTRING(Date()), "");
}

TEST(CalendarHeader, FiftyOneCharactersWithTheAccentedAbbreviationsInOneByteEach) {
    const std::string header = calendarHeader();
    // The header is two leading blanks, then seven columns of a three-letter name and four blanks:
    // 2 + 7 × 7 = 51. That total holds only if each accented letter takes one byte.
    EXPECT_EQ(header.size(), 51u);
    // The literal is split after \xe1 because b is a hex digit and would otherwise be read into
    // the same escape.
    EXPECT_EQ(header, "  Lun    Mar    Mi\xe9    Jue    Vie    S\xe1" "b    Dom    ");
}

// The case table gives, for each month, the Monday on or before the 1st, the cell of the 1st, and
// the cell 41 days later. March 2008 starts on a Saturday, so the grid opens on Monday 25
// February, the 1st lands in cell 5 and cell 41 is 6 April. January of year 1 starts on a Monday,
// so that grid needs no earlier date.
TEST(CalendarGrid, SixWeeksFromTheMondayOnOrBeforeTheFirst) {
    const Date today = ymd(2030, 6, 15);  // far from the months shown
    const struct {
        const char* name;
        Date start;
        Date firstCell;
        int cellOfFirst;  // where the 1st of the month stands
        Date lastCell;
    } cases[] = {
        {"September 2008 starts on a Monday", ymd(2008, 9, 17), ymd(2008, 9, 1), 0, ymd(2008, 10, 12)},
        {"March 2008 starts on a Saturday", ymd(2008, 3, 5), ymd(2008, 2, 25), 5, ymd(2008, 4, 6)},
        {"February 2009 starts on a Sunday", ymd(2009, 2, 28), ymd(2009, 1, 26), 6, ymd(2009, 3, 8)},
        {"January of year 1", ymd(1, 1, 1), ymd(1, 1, 1), 0, ymd(1, 2, 11)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty prompt leaves the title to the long date, which is checked below.
        CalendarDialog dialog(c.start, {}, today);
        // Asserted rather than expected, because the loop below indexes every cell up to 41.
        ASSERT_EQ(dialog.dayButtons().size(), 42u);
        EXPECT_EQ(DTOS(dialog.dayDate(0)), DTOS(c.firstCell));
        EXPECT_EQ(DTOS(dialog.dayDate(41)), DTOS(c.lastCell));
        for (int i = 0; i < 42; ++i) {
            const Date d = dialog.dayDate(i);
            // Cells hold consecutive days, so cell i is firstCell plus i days.
            ASSERT_EQ(DTOS(d), DTOS(c.firstCell.addDays(i))) << "cell " << i;
            const Cell cell = cellOf(dialog, i);
            // The caption is the day number padded with blanks to two columns; day 5 shows " 5".
            EXPECT_EQ(cell.caption, qs(padLeft(std::to_string(d.day()), 2))) << "cell " << i;
            // The starting date outranks the month test. Comparing month numbers alone is enough,
            // because 42 days never reach the same month of another year. Today is set in 2030, so
            // kTodayColor does not come into play here.
            const std::uint32_t expected = d == c.start ? kMarkedColor
                                           : d.month() == c.start.month() ? kMonthColor
                                                                            : kOtherColor;
            EXPECT_EQ(cell.color, expected) << "cell " << i << " " << DTOS(d);
        }
        EXPECT_EQ(cellOf(dialog, c.cellOfFirst).caption, " 1");
        // The 1st stands in one of cells 0 to 6, and a month has at most 31 days. So the month
        // ends by cell 36, and cell 41 falls in the next month.
        EXPECT_EQ(cellOf(dialog, 41).color, kOtherColor) << "the six rows end with days of the next month";
        EXPECT_EQ(sunkenDays(dialog), DTOS(c.start) + " ") << "only the starting date is pressed";
        EXPECT_EQ(dialog.windowTitle(), qs(DDATETOSTRING(c.start)));
        // The year field is padded with blanks to four columns.
        EXPECT_EQ(dialog.yearField()->text(), qs(padLeft(std::to_string(c.start.year()), 4)));
        // The month list is zero-based, so March is index 2.
        EXPECT_EQ(dialog.monthList()->currentIndex(), c.start.month() - 1);
    }
}

// Each unit is two pixels. Cell 0 sits at units (2, 30), and each button is 12 by 10 units.
// Columns step 28 pixels and rows 20, so cell 8 (row 2, column 2) is at (4 + 28, 60 + 20). Cell 41
// is at (4 + 6 × 28, 60 + 5 × 20) = (172, 160).
TEST(CalendarGrid, ControlsStandAtTwoPixelsAUnit) {
    // With a prompt, the title shows the prompt instead of the long date.
    CalendarDialog dialog(ymd(2008, 3, 5), std::string("Elija fecha"), ymd(2008, 3, 5));
    EXPECT_EQ(dialog.size(), QSize(200, 190));
    EXPECT_EQ(dialog.windowTitle(), "Elija fecha");
    EXPECT_EQ(dialog.dayButtons()[0]->geometry(), QRect(4, 60, 24, 20)) << "row 1, column 1: 2, 30 units";
    EXPECT_EQ(dialog.dayButtons()[8]->geometry(), QRect(32, 80, 24, 20)) << "row 2, column 2";
    EXPECT_EQ(dialog.dayButtons()[41]->geometry(), QRect(172, 160, 24, 20)) << "row 6, column 7: 86, 80 units";
    EXPECT_EQ(dialog.previousYear()->geometry(), QRect(120, 13, 16, 17));
    EXPECT_EQ(dialog.nextYear()->geometry(), QRect(172, 13, 16, 17));
    EXPECT_EQ(dialog.yearField()->geometry(), QRect(139, 11, 28, 18));
    EXPECT_EQ(dialog.header()->geometry(), QRect(0, 43, 220, 12));
    EXPECT_EQ(dialog.header()->bytes(), calendarHeader());
    EXPECT_EQ(dialog.previousYear()->text(), "-");
    EXPECT_EQ(dialog.nextYear()->text(), "+");
    // Read-only, so the year changes only through "-" and "+".
    EXPECT_TRUE(dialog.yearField()->isReadOnly());
    EXPECT_EQ(dialog.monthList()->count(), 12);
    // Index 8 is the ninth month.
    EXPECT_EQ(dialog.monthList()->itemText(8), "Septiembre");
}

// On today's cell, kTodayColor wins over kMarkedColor; elsewhere the starting date keeps
// kMarkedColor. In the third case, the April 2008 grid opens on Monday 31 March, so today stands
// in cell 0 among the grey days.
TEST(CalendarGrid, TodayIsRedEvenWhenItIsTheMarkedDate) {
    const struct {
        const char* name;
        Date start, today;
    } cases[] = {
        {"today is the starting date", ymd(2008, 3, 12), ymd(2008, 3, 12)},
        {"today apart from the starting date", ymd(2008, 3, 5), ymd(2008, 3, 12)},
        {"today among the grey days", ymd(2008, 4, 20), ymd(2008, 3, 31)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarDialog dialog(c.start, {}, c.today);
        // Guards against a case whose today falls outside the grid, where the loop would check
        // nothing.
        bool todayShown = false;
        for (int i = 0; i < 42; ++i) {
            const Date d = dialog.dayDate(i);
            if (d == c.today) {
                todayShown = true;
                EXPECT_EQ(cellOf(dialog, i).color, kTodayColor);
            } else if (d == c.start) {
                EXPECT_EQ(cellOf(dialog, i).color, kMarkedColor);
            }
        }
        EXPECT_TRUE(todayShown);
        // The colour for today does not move the pressed look, which stays on the starting date.
        EXPECT_EQ(sunkenDays(dialog), DTOS(c.start) + " ");
    }
}

// Per the cases, mode 1 sets the month, mode 3 steps the year back and mode 4 forward, ignoring
// month. Mode 2, month 13 and years outside 1 to 9999 leave the date unchanged. The day drops to
// the target month's last: 31 January 2009 to February gives the 28th, and 29 February 2008 one
// year on gives 28 February 2009.
TEST(CalendarNavigation, MovesTheCalendarDateWithTheDayLoweredToTheMonthsLast) {
    const struct {
        const char* name;
        Date start;
        int mode, month;
        Date expected;
    } cases[] = {
        {"31 January to February, 2009", ymd(2009, 1, 31), 1, 2, ymd(2009, 2, 28)},
        {"31 January to February, leap 2008", ymd(2008, 1, 31), 1, 2, ymd(2008, 2, 29)},
        {"31 March to April", ymd(2008, 3, 31), 1, 4, ymd(2008, 4, 30)},
        {"15 May to December", ymd(2008, 5, 15), 1, 12, ymd(2008, 12, 15)},
        {"29 February 2008, +", ymd(2008, 2, 29), 4, 0, ymd(2009, 2, 28)},
        {"29 February 2008, -", ymd(2008, 2, 29), 3, 0, ymd(2007, 2, 28)},
        {"29 February 2004, +", ymd(2004, 2, 29), 4, 0, ymd(2005, 2, 28)},
        {"no mode 2", ymd(2008, 5, 15), 2, 3, ymd(2008, 5, 15)},
        {"month 13 changes nothing", ymd(2008, 5, 15), 1, 13, ymd(2008, 5, 15)},
        {"no year after 9999", ymd(9999, 5, 15), 4, 0, ymd(9999, 5, 15)},
        {"no year before 1", ymd(1, 5, 15), 3, 0, ymd(1, 5, 15)},
    };
    const Date today = ymd(2030, 6, 15);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarDialog dialog(c.start, std::string("Prompt"), today);
        MOVECALENDAR(dialog, c.mode, c.month);
        const Date moved = dialog.calendarDate();
        EXPECT_EQ(DTOS(moved), DTOS(c.expected));
        EXPECT_EQ(sunkenDays(dialog), DTOS(c.expected) + " ");
        EXPECT_EQ(dialog.yearField()->text(), qs(padLeft(std::to_string(c.expected.year()), 4)));
        // A refused move keeps "Prompt" as the title; an accepted move replaces it with the long
        // date.
        const bool changed = !(c.expected == c.start);
        EXPECT_EQ(dialog.windowTitle(), changed ? qs(DDATETOSTRING(c.expected)) : QString("Prompt"));
        // The grid follows the new month: its first cell is the Monday on or before the 1st.
        const Date first = ymd(c.expected.year(), c.expected.month(), 1);
        // dayOfWeek counts Monday as 1 here. 1 March 2008 is a Saturday (6), so 5 days back gives
        // 25 February, as in the grid test.
        EXPECT_EQ(DTOS(dialog.dayDate(0)), DTOS(first.addDays(-(first.dayOfWeek() - 1))));
        for (int i = 0; i < 42; ++i) {
            if (dialog.dayDate(i) == c.expected) {
                EXPECT_EQ(cellOf(dialog, i).color, kMarkedColor);
            }
        }
        // Navigation moves only calendarDate: the start stays put and nothing counts as picked.
        EXPECT_EQ(DTOS(dialog.startDate()), DTOS(c.start)) << "navigation picks nothing";
        EXPECT_FALSE(dialog.picked().has_value());
    }
}

// ---------------------------------------------------------------------------------------------
// MSGDATE, driven as a user drives it

class MsgDate : public testing::Test {
protected:
    // Each test starts from "dd-mm-yy", unlike the "dd/mm/yy" expected while the calendar is open,
    // so a format left unrestored shows up.
    void SetUp() override { dateSettings().format = "dd-mm-yy"; }
    // Restored again, so a failed expectation cannot pass another format on to later tests.
    void TearDown() override { dateSettings().format = "dd-mm-yy"; }
};

// The March 2008 grid opens on 25 February. Cell 10 is 25 February plus 10 days, which is 6 March;
// cell 41 is 6 April; cell 0 is 25 February itself. A tap picks grey days of either neighbouring
// month too.
TEST_F(MsgDate, ATapOnADayPicksItAndClosesTheCalendar) {
    const Date today = ymd(2008, 3, 12);
    const struct {
        const char* name;
        Date start;
        int cell;
        Date expected;
    } cases[] = {
        {"a day of the month", ymd(2008, 3, 5), 10, ymd(2008, 3, 6)},
        {"a grey day of the next month", ymd(2008, 3, 5), 41, ymd(2008, 4, 6)},
        {"a grey day of the month before", ymd(2008, 3, 5), 0, ymd(2008, 2, 25)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string formatInside;
        // The callback acts on the calendar that MSGDATE opens. Afterwards, ran() and leftOpen()
        // tell whether it got the dialog and whether the dialog was closed.
        test::WhenShown<CalendarDialog> tap([&](CalendarDialog& dialog) {
            // Read while the calendar is open, to compare with the format after MSGDATE returns.
            formatInside = dateSettings().format;
            QTest::mouseClick(dialog.dayButtons().at(static_cast<std::size_t>(c.cell)), Qt::LeftButton);
        });
        // No prompt and no field; the last argument supplies today.
        EXPECT_EQ(DTOS(MSGDATE(c.start, {}, nullptr, [&] { return today; })), DTOS(c.expected));
        EXPECT_TRUE(tap.ran());
        EXPECT_FALSE(tap.leftOpen());
        EXPECT_EQ(formatInside, "dd/mm/yy");
        EXPECT_EQ(dateSettings().format, "dd-mm-yy") << "the format comes back";
    }
}

// Only a tap picks a date: without one the date given comes back, and no date given stays no date
// (the calendar opens on today, which the user never chose).
TEST_F(MsgDate, ClosingWithoutATapReturnsTheDateGivenEvenAfterNavigating) {
    const Date today = ymd(2008, 3, 12);
    // The two ways to close without a tap: Escape sent to the focused widget, or close() standing
    // for the title-bar button.
    enum class Close { Escape, CloseBox };
    const struct {
        const char* name;
        Date start;  // empty: none passed
        bool navigate;
        Close how;
        Date shown;     // the calendar's date when it opens
        Date expected;  // what MSGDATE returns
    } cases[] = {
        {"no date: opens on today, Escape", Date(), false, Close::Escape, today, Date()},
        {"no date, navigated, title-bar close", Date(), true, Close::CloseBox, today, Date()},
        {"a date, title-bar close", ymd(2001, 7, 4), false, Close::CloseBox, ymd(2001, 7, 4), ymd(2001, 7, 4)},
        {"a date, years and a month later, Escape", ymd(2001, 7, 4), true, Close::Escape, ymd(2001, 7, 4),
         ymd(2001, 7, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString title, focus;
        std::string pressed;
        test::WhenShown<CalendarDialog> look([&](CalendarDialog& dialog) {
            title = dialog.windowTitle();
            pressed = sunkenDays(dialog);
            // Taken before any navigation, so it shows where the focus is when the calendar opens.
            focus = QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName() : QString();
            // The clicks net one year on ("+" twice, "-" once), then month index 1 picks February.
            // So 4 July 2001 becomes 4 February 2002, and 12 March 2008 becomes 12 February 2009.
            // Both days fit in February, so nothing is lowered.
            if (c.navigate) {
                QTest::mouseClick(dialog.nextYear(), Qt::LeftButton);
                QTest::mouseClick(dialog.nextYear(), Qt::LeftButton);
                QTest::mouseClick(dialog.previousYear(), Qt::LeftButton);
                dialog.monthList()->setCurrentIndex(1);
                const Date moved = ymd(c.shown.year() + 1, 2, c.shown.day());
                EXPECT_EQ(DTOS(dialog.calendarDate()), DTOS(moved));
                // QString::number adds no padding; it matches the padded field only because these
                // years have four digits.
                EXPECT_EQ(dialog.yearField()->text(), QString::number(moved.year()));
            }
            if (c.how == Close::Escape)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else
                dialog.close();
        });
        EXPECT_EQ(DTOS(MSGDATE(c.start, {}, nullptr, [&] { return today; })), DTOS(c.expected));
        EXPECT_TRUE(look.ran());
        EXPECT_FALSE(look.leftOpen());
        // With no prompt, the title is the long date of the date shown, which is today when no
        // date was given.
        EXPECT_EQ(title, qs(DDATETOSTRING(c.shown)));
        EXPECT_EQ(pressed, DTOS(c.shown) + " ");
        EXPECT_EQ(focus, QString::fromUtf8("Año siguiente")) << "the calendar opens with the focus on \"+\"";
        EXPECT_EQ(dateSettings().format, "dd-mm-yy");
    }
}

// Moving one year back from 5 March 2008 gives 5 March 2007. That first move replaces the prompt
// with its long date.
TEST_F(MsgDate, TheTitleShowsThePromptUntilTheFirstNavigation) {
    QString before, after;
    test::WhenShown<CalendarDialog> look([&](CalendarDialog& dialog) {
        before = dialog.windowTitle();
        QTest::mouseClick(dialog.previousYear(), Qt::LeftButton);
        after = dialog.windowTitle();
        // Closes without a pick.
        dialog.reject();
    });
    MSGDATE(ymd(2008, 3, 5), std::string("Fecha de salida"), nullptr, [] { return ymd(2008, 3, 12); });
    EXPECT_EQ(before, "Fecha de salida");
    EXPECT_EQ(after, qs(DDATETOSTRING(ymd(2007, 3, 5))));
}

// The field shows DTOC of value under the mask "XXXXXXXX" and writes back through CTOD. MSGDATE
// gets the field, so the checks cover both the returned date and the bound value.
TEST_F(MsgDate, TheCallersFieldReceivesTheResult) {
    QWidget window;
    Date value = ymd(2008, 3, 5);
    auto* field = new MaskedEdit(&window);
    field->bind(
        "XXXXXXXX", [&] { return DTOC(value); }, [&](const std::string& text) { value = CTOD(text); });
    const struct {
        const char* name;
        bool tap;
        Date expected;
    } cases[] = {
        {"a tap on 13 April", true, ymd(2008, 4, 13)},
        {"closed: the date given goes back in", false, ymd(2008, 4, 13)},
    };
    // value carries over between cases: the second case starts from 13 April, picked in the first,
    // and gets it back on closing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WhenShown<CalendarDialog> answer([&](CalendarDialog& dialog) {
            if (!c.tap) {
                dialog.reject();
                return;
            }
            // "+" then "-" nets to the same year, 2008.
            QTest::mouseClick(dialog.nextYear(), Qt::LeftButton);
            QTest::mouseClick(dialog.previousYear(), Qt::LeftButton);
            dialog.monthList()->setCurrentIndex(3);  // April 2008: Tuesday the 1st in cell 1
            // The April 2008 grid opens on Monday 31 March, so cell 13 is 31 March plus 13 days,
            // which is 13 April.
            QTest::mouseClick(dialog.dayButtons().at(13), Qt::LeftButton);
        });
        const Date result = MSGDATE(value, {}, field, [] { return ymd(2008, 3, 12); });
        EXPECT_EQ(DTOS(result), DTOS(c.expected));
        EXPECT_EQ(DTOS(value), DTOS(c.expected));
        // The field was redisplayed while the calendar's format still held.
        EXPECT_EQ(field->text(), qs(padLeft(std::to_string(c.expected.day()), 2, '0') + "/04/08"));
        // The caller's format is back once MSGDATE returns.
        EXPECT_EQ(dateSettings().format, "dd-mm-yy");
    }
    // An empty field stays empty when the calendar is closed without a tap.
    value = Date();
    // Closes at once, without navigating.
    test::WhenShown<CalendarDialog> close([](CalendarDialog& dialog) { dialog.reject(); });
    EXPECT_TRUE(MSGDATE(value, {}, field, [] { return ymd(2008, 3, 12); }).empty());
    EXPECT_TRUE(value.empty());
    // Blanks between the slashes of "dd/mm/yy", the format in force when the field was
    // redisplayed.
    EXPECT_EQ(field->text(), "  /  /  ");
}

}  // namespace
}  // namespace zentrav
