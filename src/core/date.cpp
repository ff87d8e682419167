// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/date.h"

#include <array>
#include <chrono>
#include <ctime>

namespace zentrav {

namespace {

// Days from 1 January of year 1 (proleptic Gregorian), after the civil-from-days algorithm.
long daysFromCivil(int y, int m, int d) {
    // Counting the year from March moves the leap day to its end: e.g. 15 February 2024 is taken
    // as part of year 2023.
    y -= m <= 2;
    // Floors toward minus infinity for negative years, so each era of 400 years (146097 days)
    // starts on a multiple of 400.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // Day of the March-based year: month index 0 is March and 11 February; (153*index+2)/5 gives
    // the days before the month, e.g. 1 April gives (153+2)/5 + 0 = 31.
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 306;  // an arbitrary origin: only differences are used
}

struct Ymd {
    int y, m, d;
};

// The inverse of daysFromCivil on the same numbering, so callers add daysFromCivil(1, 1, 1) to a
// serial before calling it.
Ymd civilFromDays(long z) {
    // Undoes the -306 of daysFromCivil, putting 1 March of year 0 at 0.
    z += 306;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // Year within the era, 0 to 399: the corrections for the 1460-day four-year cycles and the
    // 36524-day centuries keep the last day of an era in year 399.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Adds back the year taken off for January and February.
    const int y = static_cast<int>(yoe + era * 400 + (m <= 2));
    return {y, m, d};
}

// Keeps only the last two digits, padded: 2024 gives "24", 7 gives "07".
std::string twoDigits(int v) {
    std::string s = std::to_string(v % 100);
    return s.size() < 2 ? "0" + s : s;
}

}  // namespace

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

Date Date::fromYmd(int year, int month, int day) {
    Date d;
    // Only years 1 to 9999; e.g. 30 February, or 29 February 2023, gives the empty date.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return d;
    // The serial counts from 1 January of year 1, so that day is 0.
    d.serial_ = daysFromCivil(year, month, day) - daysFromCivil(1, 1, 1);
    return d;
}

Date Date::today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The local calendar date, not UTC.
    return fromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

int Date::year() const { return empty() ? 0 : civilFromDays(*serial_ + daysFromCivil(1, 1, 1)).y; }
int Date::month() const { return empty() ? 0 : civilFromDays(*serial_ + daysFromCivil(1, 1, 1)).m; }
int Date::day() const { return empty() ? 0 : civilFromDays(*serial_ + daysFromCivil(1, 1, 1)).d; }

// Serial 0 gives 1 and serial 6 gives 7, Sunday.
int Date::dayOfWeek() const {
    // Day 0, 1 January of year 1, was a Monday.
    return empty() ? 0 : static_cast<int>(((*serial_ % 7) + 7) % 7) + 1;
}

// Goes through fromYmd, so a result outside years 1 to 9999 becomes the empty date.
Date Date::addDays(long days) const {
    Date d;
    if (empty()) return d;
    const Ymd ymd = civilFromDays(*serial_ + days + daysFromCivil(1, 1, 1));
    return fromYmd(ymd.y, ymd.m, ymd.d);
}

DateSettings& dateSettings() {
    static DateSettings settings;
    return settings;
}

Date CTOD(std::string_view text) {
    // The order of the fields is that of the letters d, m and y in the format.
    std::array<char, 3> order{};
    // Consecutive equal letters count once, so "dd-mm-yyyy" gives d, m, y; fewer than three runs
    // gives the empty date.
    std::size_t n = 0;
    for (char c : dateSettings().format) {
        // Setting bit 0x20 lowers ASCII capitals, so "DD-MM-YY" reads the same.
        const char l = static_cast<char>(c | 0x20);
        if ((l == 'd' || l == 'm' || l == 'y') && (n == 0 || order[n - 1] != l) && n < 3) order[n++] = l;
    }
    if (n != 3) return {};

    std::array<long, 3> value{};
    std::array<int, 3> digits{};
    std::size_t field = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            // Digits after the ninth of a field, and those past the third field, are dropped,
            // keeping each value small enough for an int.
            if (field < 3 && digits[field] < 9) {
                value[field] = value[field] * 10 + (c - '0');
                ++digits[field];
            }
        } else if (c != ' ') {
            // Each separator moves to the next field, so two in a row leave a field without
            // digits: "12--24" gives the empty date.
            ++field;
        }
    }
    int y = 0, m = 0, d = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        if (digits[k] == 0) return {};
        const int v = static_cast<int>(value[k]);
        if (order[k] == 'd') d = v;
        else if (order[k] == 'm') m = v;
        else y = v;
    }
    const std::size_t yearField = order[0] == 'y' ? 0 : order[1] == 'y' ? 1 : 2;
    // A year of one or two digits goes into the hundred years starting at the epoch: with 1919,
    // "18" gives 2018 and "19" gives 1919.
    if (digits[yearField] <= 2) {
        const int epoch = dateSettings().epoch;
        y += (epoch / 100) * 100;
        if (y < epoch) y += 100;
    }
    return Date::fromYmd(y, m, d);
}

// Walks the format in runs of one letter; e.g. 5 March 2024 in "dd-mm-yy" gives "05-03-24", and in
// "dd/mm/yyyy" gives "05/03/2024".
std::string DTOC(const Date& date) {
    const std::string& format = dateSettings().format;
    std::string out;
    std::size_t i = 0;
    while (i < format.size()) {
        const char l = static_cast<char>(format[i] | 0x20);
        std::size_t run = 1;
        while (i + run < format.size() && static_cast<char>(format[i + run] | 0x20) == l) ++run;
        if (l == 'd' || l == 'm' || l == 'y') {
            if (date.empty()) {
                // Blanks as wide as the run keep the text's width: "dd-mm-yy" gives "  -  -  ".
                out.append(run, ' ');
            } else if (l == 'y' && run >= 4) {
                std::string y = std::to_string(date.year());
                out += std::string(4 - std::min<std::size_t>(4, y.size()), '0') + y;
            } else {
                out += twoDigits(l == 'd' ? date.day() : l == 'm' ? date.month() : date.year());
            }
        } else {
            out.append(run, format[i]);
        }
        i += run;
    }
    return out;
}

std::string DTOS(const Date& date) {
    if (date.empty()) return std::string(8, ' ');
    std::string y = std::to_string(date.year());
    y = std::string(4 - std::min<std::size_t>(4, y.size()), '0') + y;
    return y + twoDigits(date.month()) + twoDigits(date.day());
}

// Reads only the first eight characters, each of which must be a digit; anything after them is
// ignored.
Date STOD(std::string_view s) {
    if (s.size() < 8) return {};
    int v[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    std::size_t p = 0;
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < widths[k]; ++j, ++p) {
            if (s[p] < '0' || s[p] > '9') return {};
            v[k] = v[k] * 10 + (s[p] - '0');
        }
    return Date::fromYmd(v[0], v[1], v[2]);
}

}  // namespace zentrav
