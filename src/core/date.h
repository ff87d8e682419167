// SPDX-License-Identifier: GPL-3.0-or-later
// Dates and the date settings of the run: text to date and date to text follow the format
// "dd-mm-yy", and a two-digit year read from text falls in the window 1919 to 2018.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zentrav {

// A calendar date, or the empty date.
class Date {
public:
    Date() = default;  // the empty date
    static Date fromYmd(int year, int month, int day);  // the empty date when there is no such day
    static Date today();

    bool empty() const { return !serial_; }
    int year() const;
    int month() const;
    int day() const;
    int dayOfWeek() const;  // 1 Monday ... 7 Sunday
    Date addDays(long days) const;
    long serial() const { return serial_.value_or(0); }  // days since 1 January of year 1 (day 0)

    friend bool operator==(const Date& a, const Date& b) { return a.serial_ == b.serial_; }
    friend bool operator<(const Date& a, const Date& b) { return a.serial() < b.serial(); }

private:
    std::optional<long> serial_;
};

bool isLeapYear(int year);
int daysInMonth(int year, int month);

// The settings of the run: the date format (letters d, m, y; "yyyy" writes four-digit years) and
// the epoch of the two-digit year window.
struct DateSettings {
    std::string format = "dd-mm-yy";
    int epoch = 1919;
};
DateSettings& dateSettings();

// Text to date: digits taken in the format's day, month, year order; any character other than a
// digit or a blank separates the fields; a year of one or two digits falls in the epoch's window.
// No such date gives the empty date ("//" among them).
Date CTOD(std::string_view text);
// Date to text in the format; the empty date gives blanks where the digits stand.
std::string DTOC(const Date& date);
// Eight digits YYYYMMDD; the empty date gives eight blanks.
std::string DTOS(const Date& date);
Date STOD(std::string_view yyyymmdd);

}  // namespace zentrav
