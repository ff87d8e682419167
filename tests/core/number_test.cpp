// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/number.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <cmath>

namespace zentrav {
namespace {

// Fixture for tests that change the global decimals setting. TearDown sets it back to 2, the value
// quotients start with, so later tests are unaffected.
class DecimalsSetting : public testing::Test {
protected:
    void TearDown() override { setDecimalsSetting(2); }
};

// INT nudges the value before truncating. A value one unit in the last place below 3 becomes 3,
// but 2.999999999999999, further away, stays 2. The nudge works the same way for negatives, so
// -2.9999999999999996 gives -3.
TEST(Int, TruncatesTowardZeroAfterTheNudge) {
    const struct {
        double x;
        double whole;
    } cases[] = {
        {2.9999999999999996, 3},  // one unit in the last place below 3
        {2.999999999999999, 2},
        {46.99999999999999, 47},
        {-26.25, -26},
        {-0.5, 0},
        {9.5, 9},
        {-2.9999999999999996, -3},
    };
    for (const auto& c : cases) EXPECT_EQ(INT(c.x), c.whole) << c.x;
    // Truncating -0.5 gives a negative zero, which compares equal to 0 but keeps its sign bit.
    EXPECT_TRUE(std::signbit(INT(-0.5))) << "INT keeps the sign of a negative fraction";
}

TEST(Int, WholeWhenItFitsElseADoubleWithNoDecimals) {
    EXPECT_TRUE(INT(Number::computed(12.7)).isWhole());
    // 5e9 is too large to stay whole, so INT gives a double that reports zero decimals and keeps
    // the value.
    const Number big = INT(Number::computed(5e9));
    EXPECT_FALSE(big.isWhole());
    EXPECT_EQ(big.decimals(), 0);
    EXPECT_EQ(big.value(), 5e9);
}

// Halves round away from zero at any place: 2.5 gives 3 and -2.5 gives -3. 1.005 to two places
// gives 1.01 even though its nearest double lies just below 1.005.
TEST(Round, HalvesAwayFromZeroInTheFixedOrder) {
    const struct {
        double x;
        int n;
        double expected;
    } cases[] = {
        {0.5, 0, 1},  {-0.5, 0, -1}, {0, 0, 0},     {284.18841, 0, 284}, {44.46, 1, 44.5},
        {2.5, 0, 3},  {-2.5, 0, -3}, {2504.83, 0, 2505}, {3596.7, 0, 3597}, {1.005, 2, 1.01},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ROUND(c.x, c.n), c.expected) << c.x << " to " << c.n;
    // A result rounded to zero places is whole; rounding to one place carries exactly one decimal.
    EXPECT_TRUE(ROUND(Number::computed(0.5), 0).isWhole());
    EXPECT_EQ(ROUND(Number::computed(44.46), 1).decimals(), 1);
}

TEST_F(DecimalsSetting, ArithmeticCarriesWidthAndDecimals) {
    const Number whole = Number::whole(5);
    const Number two = Number::whole(2);
    const Number lit = Number::literal(1.852, 3);

    // A quotient of two whole numbers is not whole, and its decimals come from the decimals
    // setting, 2 at this point.
    const Number q = whole / two;
    EXPECT_FALSE(q.isWhole());
    EXPECT_EQ(q.decimals(), 2);
    EXPECT_EQ(STR(q), "         2.50") << "width 10, point, two decimals: 13 characters";

    EXPECT_TRUE((whole + two).isWhole());
    EXPECT_TRUE((whole * two).isWhole());
    EXPECT_EQ((lit + Number::literal(0.5, 1)).decimals(), 3) << "sum: the larger of the decimals";
    EXPECT_EQ((lit * Number::literal(0.5, 1)).decimals(), 4) << "product: the sum of the decimals";

    // Only quotients follow the setting; the fixture restores 2 after the test.
    setDecimalsSetting(6);
    EXPECT_EQ(STR(whole / two), "         2.500000") << "quotients follow the decimals setting";
}

// Division and remainder by zero give a whole zero rather than infinity or NaN, both for the
// Number operators and for the plain double helpers.
TEST(Division, ByZeroGivesWholeZero) {
    const Number zero = Number::whole(0);
    for (const Number& r : {Number::whole(7) / zero, Number::computed(7.5) % zero, Number::whole(7) % zero}) {
        EXPECT_EQ(r.value(), 0);
        EXPECT_TRUE(r.isWhole());
    }
    EXPECT_EQ(divide(1, 0), 0);
    EXPECT_EQ(remainder(1, 0), 0);
}

// As with fmod, the remainder takes the sign of the dividend: -39.4375 by -39 leaves -0.4375.
TEST(Remainder, HasTheSignOfTheDividend) {
    EXPECT_DOUBLE_EQ(remainder(-39.4375, -39), -0.4375);
    EXPECT_DOUBLE_EQ(remainder(39.4375, 39), 0.4375);
    EXPECT_EQ((Number::whole(-7) % Number::whole(3)).value(), -1);
    EXPECT_FALSE((Number::whole(-7) % Number::whole(3)).isWhole()) << "a remainder is a computed double";
}

// A whole number is right-aligned in ten characters. -1000000000 needs eleven, so it goes into a
// field of twenty.
TEST(Str, WholeNumbersTakeTenCharacters) {
    const struct {
        double v;
        const char* text;
    } cases[] = {
        {0, "         0"},
        {40000, "     40000"},
        {45, "        45"},
        {-999999999, "-999999999"},
        {-1000000000, "         -1000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(STR(Number::whole(c.v)), c.text) << c.v;
}

// The value is first rounded at sixteen significant digits, then at the decimals. So
// 29.9999999999996 gives 30.00, and 1.005 reads 1.005000000000000 and gives 1.01.
TEST(Str, RoundsAtSixteenSignificantDigitsAndOverflowsToAsterisks) {
    EXPECT_EQ(STR(Number::withAttributes(29.9999999999996, false, 10, 2)), "        30.00");
    EXPECT_EQ(STR(Number::withAttributes(0.125, false, 10, 2)), "         0.13");
    EXPECT_EQ(STR(Number::withAttributes(1.005, false, 4, 2)), "   1.01") << "16 digits read 1.005000000000000";
    EXPECT_EQ(STR(Number::withAttributes(-0.001, false, 10, 2)), "         0.00") << "no sign on a rounded zero";
    // When the integer part does not fit, all width plus one plus decimals places become
    // asterisks: 3 + 1 + 1 gives five. NaN fills all ten.
    EXPECT_EQ(STR(Number::withAttributes(12345.6, false, 3, 1)), "*****");
    EXPECT_EQ(STR(Number::withAttributes(NAN, false, 10, 0)), "**********");
    EXPECT_EQ(STR(Number::whole(-0.0)), "         0");
}

// Each 9 in the picture is a digit place and the point is copied. A value too large for its
// places, or a negative whose sign has no spare place, turns every digit place into an asterisk
// and keeps the point. -99 fits 999 but -100 does not, and negative zero prints as -0 here, unlike
// in STR.
TEST(FixedFormat, FollowsThePicture) {
    const struct {
        double v;
        const char* picture;
        const char* text;
    } cases[] = {
        {39, "999", " 39"},
        {-99, "999", "-99"},
        {-100, "999", "***"},
        {1000, "999", "***"},
        {-0.0, "999", " -0"},
        {15, "99.99", "15.00"},
        {29.9999999999996, "99.99", "30.00"},
        {2819.99, "99.99", "**.**"},
        {39.4375, "999.999999", " 39.437500"},
        {-48.1173, "999.999999", "-48.117300"},
        {0, "999.999999", "  0.000000"},
        {-121.31419, "999.999999", "***.******"},
        {2.7916666666666665, "9999.999999", "   2.791667"},
        {-437.3541666666667, "999.999999", "***.******"},
    };
    for (const auto& c : cases) EXPECT_EQ(fixedFormat(c.v, c.picture), c.text) << c.v << " in " << c.picture;
}

// VAL skips leading blanks, takes an optional sign and reads digits up to the first character that
// cannot continue the number, so "1.2.3" stops at the second point. Decimals count the digits
// after the point, and text with no digits gives a whole zero.
TEST(Val, ReadsTheLeadingNumber) {
    const struct {
        const char* text;
        double v;
        bool whole;
        int decimals;
    } cases[] = {
        {"  12.50xyz", 12.5, false, 2}, {"-3", -3, true, 0}, {"+7", 7, true, 0}, {"abc", 0, true, 0},
        {"", 0, true, 0},                {"1.2.3", 1.2, false, 1}, {"022.4", 22.4, false, 1}, {".5", 0.5, false, 1},
        {"-", 0, true, 0},
    };
    for (const auto& c : cases) {
        const Number n = VAL(c.text);
        EXPECT_DOUBLE_EQ(n.value(), c.v) << '"' << c.text << '"';
        EXPECT_EQ(n.isWhole(), c.whole) << '"' << c.text << '"';
        EXPECT_EQ(n.decimals(), c.decimals) << '"' << c.text << '"';
    }
    EXPECT_TRUE(std::signbit(VAL("-0").value())) << "a typed -0 keeps its sign";
    // A value beyond the range of a double becomes an infinity with its sign, while a value too
    // small to represent reads as zero.
    EXPECT_EQ(VAL("-" + std::string(400, '9')).value(), -HUGE_VAL) << "beyond a double: infinite, never 0";
    EXPECT_EQ(VAL("0." + std::string(400, '0') + "1").value(), 0.0);
}

TEST(Val, ValueIsTheCorrectlyRoundedDecimalAndWidthAsWritten) {
    // Numbers of every length, with and without a point: the value is the one strtod reads.
    unsigned seed = 12345;
    // A linear congruential generator in unsigned arithmetic with a fixed seed gives the same
    // 20000 texts on every run.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int n = 0; n < 20000; ++n) {
        const int length = 1 + static_cast<int>(next() % 24);
        // Both -1 and length leave the point out, since k never reaches length, and 0 puts the
        // point first.
        const int pointAt = static_cast<int>(next() % static_cast<unsigned>(length + 2)) - 1;  // -1: none
        std::string text = next() % 3 == 0 ? "-" : "";
        for (int k = 0; k < length; ++k) {
            if (k == pointAt) text += '.';
            text += static_cast<char>('0' + next() % 10);
        }
        EXPECT_EQ(VAL(text).value(), std::strtod(text.c_str(), nullptr)) << text;
    }
    const struct {
        const char* text;
        int width;
    } widths[] = {{"-12.5", 3}, {"007", 3}, {".5", 1}, {"  +4.25", 1}, {"12345678901", 20}, {"-0", 2}};
    // Width counts the integer part as written, including a minus sign but not a plus: -12.5 gives
    // 3 and +4.25 gives 1. .5 also gives 1, and an eleven-digit number widens to 20.
    for (const auto& c : widths) EXPECT_EQ(VAL(c.text).width(), c.width) << c.text;
}

TEST(Val, SpeedTextFollowsTheProductRule) {
    // knots times the literal 1.85: the product carries the field's decimals plus two.
    const struct {
        const char* knots;
        const char* text;
    } cases[] = {{"022.4", "41.440"}, {"5", "9.25"}, {"0.00", "0.0000"}, {"", "0.00"}};
    for (const auto& c : cases) {
        const std::string s = STR(VAL(c.knots) * Number::literal(1.85, 2));
        // The leading padding is cut off so that only the digits are compared.
        EXPECT_EQ(s.substr(s.find_first_not_of(' ')), c.text) << c.knots;
    }
}

// No blanks are skipped. A number is an optional sign, then digits with at most one point and at
// least one digit, then an exponent only if digits follow it, so "2.5E" stops at 3 and "7.0E1N" at
// 5.
TEST(ScanNumber, LengthOfTheNumberAtTheStart) {
    const struct {
        const char* text;
        std::size_t length;
    } cases[] = {
        {"39.4375", 7}, {"-0", 2},      {"+7", 2},     {".5", 2},       {"5.", 2},        {"1e-12", 5},
        {"-2.5E+3", 7}, {"2.5E", 3},    {"2.5e+", 3},  {"7.0E1N", 5},   {"48d51", 2},     {"1.2.3", 3},
        {"", 0},        {"-", 0},       {".", 0},      {"-.", 0},       {"e5", 0},        {"+-1", 0},
        {" 1", 0},      {"0x10", 1},    {"1_000", 1},  {"12,5", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(scanNumber(c.text), c.length) << "'" << c.text << "'";
}

// decimalText rounds to the given places and drops trailing zeros and a lone point. A value
// written as zero gets no sign, and places are clamped to 0 to 20, so 30 places yields twenty
// digits.
TEST(DecimalText, MeasuredValuesAsPeopleWriteThem) {
    const struct {
        double v;
        int decimals;
        const char* text;
    } cases[] = {
        {39.4375, 9, "39.4375"},
        {-0.12500000000000008, 9, "-0.125"},  // the last bits of a sum are not digits of the value
        {2.7916666666666665, 9, "2.791666667"},
        {59.99640000000909, 4, "59.9964"},
        {35.99999999999284, 4, "36"},
        {100, 2, "100"},                       // zeros before the point stay
        {40000, 0, "40000"},
        {524141.6, 0, "524142"},
        {0.125, 2, "0.12"},                    // a tie exact in binary: to even
        {0.375, 2, "0.38"},
        {0, 3, "0"},
        {-0.0, 9, "0"},
        {-4e-10, 9, "0"},                      // no sign on a value written as zero
        {-6e-10, 9, "-0.000000001"},
        {1e21, 0, "1000000000000000000000"},
        {1.5, -3, "2"},                        // places outside 0 to 20 are clamped
        {1.0 / 3, 30, "0.33333333333333331483"},
        {HUGE_VAL, 3, "inf"},
        {-HUGE_VAL, 3, "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(decimalText(c.v, c.decimals), c.text) << c.v << " to " << c.decimals;
    // The largest double has 309 integer digits; with the minus sign that makes 310 characters and
    // no decimals.
    EXPECT_EQ(decimalText(-1.7976931348623157e308, 9).size(), 310u) << "the largest double, whole";
}

// shortestText gives the fewest digits that read back to the same double, keeps the sign of
// negative zero, and writes whole values without a point.
TEST(ShortestText, ReadsBackToTheSameDouble) {
    EXPECT_EQ(shortestText(39.4375), "39.4375");
    EXPECT_EQ(shortestText(2.7916666666666665), "2.7916666666666665");
    EXPECT_EQ(shortestText(-0.0), "-0");
    EXPECT_EQ(shortestText(15), "15");
}

}  // namespace
}  // namespace zentrav
