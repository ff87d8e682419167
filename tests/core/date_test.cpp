// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/date.h"

#include <gtest/gtest.h>

namespace zentrav {
namespace {

// A two-digit year is placed in a window: 18 reads as 2018 but 19 reads as 1919. Separators may be
// '-', '/' or '.', a field may start with a blank, and a four-digit year is taken as written.
TEST(Date, TextToDateInTheEpochWindow) {
    const struct {
        const char* text;
        int y, m, d;
    } cases[] = {
        {"01-02-18", 2018, 2, 1}, {"01-02-19", 1919, 2, 1}, {"23/03/94", 1994, 3, 23},
        {"29.02.00", 2000, 2, 29}, {"31-12-2008", 2008, 12, 31}, {" 5- 3-08", 2008, 3, 5},
    };
    for (const auto& c : cases) {
        const Date d = CTOD(c.text);
        ASSERT_FALSE(d.empty()) << c.text;
        EXPECT_EQ(d.year(), c.y) << c.text;
        EXPECT_EQ(d.month(), c.m) << c.text;
        EXPECT_EQ(d.day(), c.d) << c.text;
    }
    // Each bad text must give an empty date, not a clamped one. The bad texts cover missing
    // fields, 31 February, day zero and month 13.
    for (const char* bad : {"//", "", "31-02-08", "1-2", "00-01-08", "12-13-08"}) EXPECT_TRUE(CTOD(bad).empty()) << bad;
}

TEST(Date, DateToTextAndBack) {
    EXPECT_EQ(DTOC(Date::fromYmd(2018, 2, 1)), "01-02-18");
    // An empty date keeps the format's separators with blanks in the digit places, and DTOS gives
    // eight spaces for it.
    EXPECT_EQ(DTOC(Date()), "  -  -  ");
    EXPECT_EQ(DTOS(Date::fromYmd(1994, 3, 23)), "19940323");
    EXPECT_EQ(DTOS(Date()), "        ");
    EXPECT_EQ(STOD("20081231"), Date::fromYmd(2008, 12, 31));
    // dateSettings() hands back shared state that can be assigned, so the test saves it and
    // restores it; without the restore, later tests would format as dd/mm/yyyy.
    DateSettings saved = dateSettings();
    dateSettings().format = "dd/mm/yyyy";
    EXPECT_EQ(DTOC(Date::fromYmd(2008, 3, 5)), "05/03/2008");
    dateSettings() = saved;
}

TEST(Date, CalendarArithmetic) {
    EXPECT_EQ(Date::fromYmd(2008, 12, 31).addDays(1), Date::fromYmd(2009, 1, 1));
    EXPECT_EQ(Date::fromYmd(2008, 3, 1).addDays(-1), Date::fromYmd(2008, 2, 29));
    EXPECT_EQ(Date::fromYmd(2008, 3, 5).dayOfWeek(), 3) << "5 March 2008 was a Wednesday";
    // Monday is numbered 1, which checks the other end of the numbering that puts Wednesday at 3.
    EXPECT_EQ(Date::fromYmd(2026, 12, 14).dayOfWeek(), 1);
    // fromYmd answers an impossible day with an empty date. 2000 is a leap year as a multiple of
    // 400, while 1900, a century not divisible by 400, is not.
    EXPECT_TRUE(Date::fromYmd(2009, 2, 29).empty());
    EXPECT_EQ(daysInMonth(2000, 2), 29);
    EXPECT_EQ(daysInMonth(1900, 2), 28);
}

}  // namespace
}  // namespace zentrav
