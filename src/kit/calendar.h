// SPDX-License-Identifier: GPL-3.0-or-later
// The month calendar: a modal dialog that picks a date with a tap on a day.
//
//   +----------------------------------+
//   | [Marzo      v]   [-] 2008 [+]    |    month list, the year between "-" and "+"
//   |  Lun    Mar    Mié    Jue  ...   |    weekday header, white on blue
//   | 25  26  27  28  29   1   2       |    six weeks of day buttons from the Monday on or
//   |  3   4 [ 5]  6 ...               |    before the first of the month
//   +----------------------------------+
//
// Colours of a day (the first rule that applies): today red, the marked date (the calendar date)
// blue, a day of the shown month black, a day of the month before or after grey. The calendar
// date's button is drawn pressed.
//
// The dialog is 200 x 190 pixels, centred; its controls are placed in units of two pixels.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/date.h"

class QComboBox;

namespace zentrav {

class FlatButton;
class Label;
class MaskedEdit;

// Colours of the day buttons (24 bits, red in the lowest byte).
constexpr std::uint32_t kTodayColor = 255;        // red
constexpr std::uint32_t kMarkedColor = 16711680;  // blue
constexpr std::uint32_t kMonthColor = 0;          // black
constexpr std::uint32_t kOtherColor = 8421504;    // grey

constexpr int kCalendarWeeks = 6;
constexpr int kCalendarDays = 7 * kCalendarWeeks;

// The Spanish names of the run, in the program's character set: months 1 to 12, weekdays Monday
// (1) to Sunday (7).
const std::string& monthName(int month);
const std::string& weekdayName(int weekday);

// The long date text: weekday, ", ", the day in two characters right-aligned, " ", the month, " ",
// the year in four characters. 5 March 2008 gives "Miércoles,  5 Marzo 2008".
std::string DDATETOSTRING(const Date& date);

// The weekday header: two blanks, then each weekday's first three letters followed by four blanks
// (51 characters).
std::string calendarHeader();

class CalendarDialog : public QDialog {
    Q_OBJECT
public:
    // `start` is the starting date (not empty); `prompt`, when given, is the title until the first
    // navigation; `today` decides the red day.
    CalendarDialog(const Date& start, const std::optional<std::string>& prompt, const Date& today,
                   QWidget* owner = nullptr);

    QComboBox* monthList() const { return monthList_; }
    FlatButton* previousYear() const { return previousYear_; }
    FlatButton* nextYear() const { return nextYear_; }
    MaskedEdit* yearField() const { return yearField_; }
    Label* header() const { return header_; }
    const std::vector<FlatButton*>& dayButtons() const { return days_; }
    // The date of a day button (0 to 41, row by row).
    Date dayDate(int cell) const { return dayDates_.at(static_cast<std::size_t>(cell)); }

    Date startDate() const { return start_; }
    Date today() const { return today_; }
    // The date the calendar stands on: the starting date, moved by each navigation.
    Date calendarDate() const { return calendar_; }
    // The date of the day tapped; none when the dialog closed another way.
    std::optional<Date> picked() const { return picked_; }
    Date result() const { return picked_.value_or(start_); }

    // Navigation: the calendar date moves to another month (mode 1, with the month 1 to 12) or
    // to the year before (mode 3) or after (mode 4), with its day lowered to the last one of the
    // new month when that month is shorter; the title becomes the long date, the year field, the
    // days and their colours follow. Years stay within 1 to 9999; any other mode changes nothing.
    void move(int mode, int month = 0);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void layDays(const Date& marked);
    void pick(int cell);

    Date start_;
    Date today_;
    Date calendar_;
    std::optional<Date> picked_;
    int year_ = 0;
    QComboBox* monthList_ = nullptr;
    FlatButton* previousYear_ = nullptr;
    FlatButton* nextYear_ = nullptr;
    MaskedEdit* yearField_ = nullptr;
    Label* header_ = nullptr;
    std::vector<FlatButton*> days_;
    std::vector<Date> dayDates_;
};

// Re-lays the calendar after a change of month (mode 1) or year (modes 3 and 4).
void MOVECALENDAR(CalendarDialog& dialog, int mode, int month = 0);

// Shows the calendar on `date` (on today when empty) and returns the date tapped, or `date` when
// the dialog closes without a tap (an empty date stays empty: today was never picked). `prompt`,
// when given, is the title. `field`, when given, receives the result (as date text) and is
// redisplayed. While the calendar is open dates are written "dd/mm/yy" (with four-digit years
// "dd/mm/yyyy"); the format comes back afterwards. `today` gives today's date (the clock's by
// default).
Date MSGDATE(const Date& date = {}, const std::optional<std::string>& prompt = {}, MaskedEdit* field = nullptr,
             const std::function<Date()>& today = {});

}  // namespace zentrav
