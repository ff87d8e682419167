// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/date.h"
#include "core/error.h"

namespace zentrav {
namespace {

// Builds a failure label from the value's one-character type code and its text in quotes, so a
// number and a text with the same digits stay apart in a failing message.
std::string shown(const Value& v) { return std::string(1, v.type()) + " '" + valueText(v) + "'"; }

// Text counts as empty when only blanks and zeros remain: " 000 " and "0" are empty, while "0.0"
// keeps its point and "00A" its letter. Among the numbers listed, only zero is not empty. Every
// date, boolean and absent Value listed here is empty.
TEST(Helpers, EmptinessOfEachType) {
    const struct {
        Value value;
        bool empty;
    } cases[] = {
        {"", true},           {"   ", true},          {" 000 ", true},       {"0", true},
        {" \t\r\n", true},    {"0.0", false},         {"00A", false},        {" a ", false},
        {"0\t", false},  // a trailing tab is not stripped: neither blank nor all zeros is left
        // Numbers follow the opposite rule: zero is not empty.
        {Number::whole(0), false}, {Number::whole(7), true}, {-0.5, true}, {0.0, false},
        {Date::fromYmd(2008, 2, 29), true}, {Date(), true}, {true, true}, {false, true}, {Value(), true},
    };
    // Each case is checked on its own, so one mismatch does not hide the others.
    for (const auto& c : cases) EXPECT_EQ(VACIO(c.value), c.empty) << shown(c.value);
}

// COMAS takes the number, the picture width, the decimals, the result width and the European flag.
// An absent argument gives European marks here: 1234567.891 at width 12 with 2 decimals fills all
// twelve positions as "1.234.567,89". An overflow keeps the picture's width, and its decimal mark,
// as asterisks.
TEST(Helpers, NumberTextWithThousandsSeparators) {
    const struct {
        Value number, width, decimals, resultWidth, european;
        std::string expected;
    } cases[] = {
        {Number::literal(1234567.891, 3), 12, 2, {}, {}, "1.234.567,89"},
        {1234, 8, {}, {}, {}, "   1.234"},  // the mask's leading comma is dropped
        {1234567, 12, 0, 12, false, "   1,234,567"},
        {12345, 8, {}, 5, {}, "*****"},  // too wide for the result: picture-width asterisks, cut
        {1234567, 4, {}, {}, {}, " ***"},  // overflows its three digit positions
        {Number::literal(1234.5, 1), 6, 2, {}, {}, "***,**"},  // the decimal mark stays
        {-1234, 8, {}, {}, {}, "  -1.234"},
        {-123, 8, {}, {}, {}, "    -123"},  // the minus moves into the blank separator
        {123, 8, {}, {}, {}, "     123"},
        {Number::literal(0.5, 1), 5, 2, {}, {}, " 0,50"},
        {Number::literal(2.675, 3), 6, 2, {}, {}, "  2,68"},  // half away from zero in 16 digits
        {Number::literal(-0.001, 3), 5, 2, {}, {}, " 0,00"},   // no sign on a rounded zero
        {Number::literal(1234567.891, 3), 12, 2, 15, false, "   1,234,567.89"},
        {Number::literal(0.89, 2), 3, 2, {}, {}, ",89"},  // no position for the whole part
        {7, 3, {}, 0, {}, ""},
        {1234, 8, -2, {}, {}, "   1.234"},  // negative decimals are none
    };
    // The message names all five arguments, because the result depends on their combination.
    for (const auto& c : cases)
        EXPECT_EQ(COMAS(c.number, c.width, c.decimals, c.resultWidth, c.european), c.expected)
            << shown(c.number) << " width " << shown(c.width) << " decimals " << shown(c.decimals) << " result "
            << shown(c.resultWidth) << " european " << shown(c.european);
}

// ajustaText drops the field's blanks and pads back to the field's length. With no fill given it
// pads with zeros on the left, so "12 3  " becomes "000123". "I" or "i" pads on the right and "D"
// or "d" on the left. Any other side code gives nullopt.
TEST(Helpers, EditFieldJustifiedInPlace) {
    const struct {
        std::string field;
        Value fill, side;
        // nullopt means the field was left as it came.
        std::optional<std::string> expected;
    } cases[] = {
        {"12 3  ", {}, {}, "000123"},
        {"12 3  ", "*", "I", "123***"},
        {"12 3  ", {}, "X", std::nullopt},  // the field is left as it is
        {"12 3  ", "*", "i", "123***"},
        {"12 3  ", "xyz", "d", "xxx123"},  // only the first character fills
        {"12 3  ", "", "D", "123"},        // nothing to fill with
        {"\t1 2", {}, {}, "0012"},         // leading blanks of every kind go
        {"   ", {}, {}, "000"},
        {"", {}, {}, ""},
    };
    // The field is shown in quotes so that blanks at its ends are visible in a failure.
    for (const auto& c : cases)
        EXPECT_EQ(ajustaText(c.field, c.fill, c.side), c.expected)
            << "'" << c.field << "' fill " << shown(c.fill) << " side " << shown(c.side);
}

// JUST applies the same rule to a Value, and strips by default. Unlike ajustaText, an unknown side
// code returns the stripped text rather than nothing. With strip false, "  7" is already full and
// comes back unchanged.
TEST(Helpers, TextJustifiedToItsLength) {
    const struct {
        Value text, fill, side, strip;
        std::string expected;
    } cases[] = {
        {"  7", {}, {}, {}, "007"},
        {"ab ", "*", "I", {}, "ab*"},
        {"  7", {}, {}, false, "  7"},  // nothing stripped, nothing to fill
        {"  7", "xyz", {}, {}, "xx7"},
        {" a b ", "-", "d", {}, "--a b"},  // inner spaces stay
        {"  7", {}, "X", {}, "7"},          // another side code: the stripped text
        {"\t7 ", {}, {}, true, "007"},
        {"", {}, {}, {}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JUST(c.text, c.fill, c.side, c.strip), c.expected)
            << shown(c.text) << " fill " << shown(c.fill) << " side " << shown(c.side) << " strip " << shown(c.strip);
}

// The clock text reads as hours, minutes and seconds. "01:30:15" gives 3600 + 1800 + 15 = 5415.
// Each part keeps its own sign, so "-1:30" gives -3600 + 1800 = -1800. Minutes may pass 59: "0:90"
// gives 5400. Any value that is not text gives -1.
TEST(Helpers, ClockTextToSeconds) {
    const struct {
        Value clock;
        double seconds;
    } cases[] = {
        {"01:30:15", 5415},
        {" 2:05 ", 7500},
        {"0:0:0", 0},
        {"1:2:3:4", 3723},  // fields after the third are ignored
        {"2", 7200},        // a bare number is hours, like "2:" and "2:00"
        {"2:", 7200},
        {"", 0},
        {"x:30", 1800},     // a part that is no number counts 0
        {"1.5:00", 5400},
        {"-1:30", -1800},
        {"0:90", 5400},
        {Number::whole(5415), -1},
        {Date::fromYmd(2008, 2, 29), -1},
        {true, -1},
        {Value(), -1},
    };
    for (const auto& c : cases) {
        // Both names must give the same seconds for every case.
        EXPECT_EQ(TIME2SEC(c.clock).value(), c.seconds) << shown(c.clock);
        EXPECT_EQ(TIMETOSEC(c.clock).value(), c.seconds) << shown(c.clock);
    }
    // Seconds from a clock text come back as a whole number.
    EXPECT_TRUE(TIME2SEC("01:30:15").isWhole());
}

// FCRLF returns CR LF and adds one to the counter in place, so the counter goes from 4 to 5 and
// then to 6. It stays a number throughout.
TEST(Helpers, CountedLineBreakAndPercentage) {
    Value counter = Number::whole(4);
    EXPECT_EQ(FCRLF(counter), "\r\n");
    EXPECT_EQ(counter.type(), 'N');
    EXPECT_EQ(counter.number().value(), 5);
    FCRLF(counter);
    EXPECT_EQ(counter.number().value(), 6);

    // PORCENTA gives percentage times base over 100. For example, 12.5 of 80 is 10, and -10 of 50
    // is -5.
    const struct {
        Value percentage, base;
        double expected;
    } cases[] = {
        {15, 200, 30},
        {0, Number::literal(123.45, 2), 0},
        {Number::literal(12.5, 1), 80, 10},
        {-10, 50, -5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PORCENTA(c.percentage, c.base).value(), c.expected) << shown(c.percentage) << " of " << shown(c.base);
    // The result is not whole even when its value is, as with 30 here.
    EXPECT_FALSE(PORCENTA(15, 200).isWhole()) << "a percentage is a computed number";
}

// Here 0 and 23 give the same letter. A value written with a point is accepted when it has no
// fraction.
TEST(Helpers, IdentityNumberLetter) {
    const struct {
        Value number;
        std::string letter;
    } cases[] = {
        {0, "T"},  {22, "E"}, {23, "T"}, {12345678, "Z"}, {99999999, "R"},
        {Number::literal(12345678.0, 1), "Z"},  // a whole value written with a point
    };
    for (const auto& c : cases) EXPECT_EQ(LETRADNI(c.number), c.letter) << shown(c.number);
}

// Each wrong argument ends in the run-time error of the helper: its name and the arguments given.
TEST(Helpers, WrongArgumentsRaiseTheRuntimeError) {
    // The counter is text, so FCRLF refuses it. It is captured by reference so that the last check
    // can see it untouched.
    Value textCounter = "4";
    const struct {
        const char* name;
        std::function<void()> call;
        std::string operation;
        // Each argument is recorded with its type code and its text. The whole part of a number is
        // right-aligned in ten columns, followed by any decimals, as in "        22.5". Arguments
        // that were not given do not appear in the list.
        std::vector<ErrorArgument> arguments;
    } cases[] = {
        {"text to LETRADNI", [] { LETRADNI("12345678"); }, "LETRADNI", {{'C', "12345678"}}},
        {"negative to LETRADNI", [] { LETRADNI(-1); }, "LETRADNI", {{'N', "        -1"}}},
        {"fraction to LETRADNI", [] { LETRADNI(Number::literal(22.5, 1)); }, "LETRADNI", {{'N', "        22.5"}}},
        {"beyond 2^53 to LETRADNI", [] { LETRADNI(1e16); }, "LETRADNI", {{'N', "   10000000000000000.00"}}},
        {"nothing to LETRADNI", [] { LETRADNI(Value()); }, "LETRADNI", {}},
        {"text to PORCENTA", [] { PORCENTA("15", 200); }, "PORCENTA", {{'C', "15"}, {'N', "       200"}}},
        {"no base to PORCENTA", [] { PORCENTA(15, Value()); }, "PORCENTA", {{'N', "        15"}}},
        {"no width to COMAS", [] { COMAS(1234, Value()); }, "COMAS", {{'N', "      1234"}}},
        {"text to COMAS", [] { COMAS("1234", 8); }, "COMAS", {{'C', "1234"}, {'N', "         8"}}},
        {"text marks to COMAS", [] { COMAS(1, 8, 0, 8, "S"); }, "COMAS",
         {{'N', "         1"}, {'N', "         8"}, {'N', "         0"}, {'N', "         8"}, {'C', "S"}}},
        {"huge width to COMAS", [] { COMAS(1, 1e9); }, "COMAS", {{'N', "         1"}, {'N', "1000000000.00"}}},
        {"number to JUST", [] { JUST(7); }, "JUST", {{'N', "         7"}}},
        {"number fill to JUST", [] { JUST("7", 0); }, "JUST", {{'C', "7"}, {'N', "         0"}}},
        {"text strip to JUST", [] { JUST("7", "0", "D", "S"); }, "JUST",
         {{'C', "7"}, {'C', "0"}, {'C', "D"}, {'C', "S"}}},
        {"number side to AJUSTA", [] { ajustaText("12", "0", 1); }, "AJUSTA", {{'C', "0"}, {'N', "         1"}}},
        {"text counter to FCRLF", [&] { FCRLF(textCounter); }, "FCRLF", {{'C', "4"}}},
    };
    // Only a RuntimeError is caught. Any other exception escapes and fails the whole test.
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.description(), "Error de argumento") << c.name;
            EXPECT_EQ(e.operation(), c.operation) << c.name;
            // ASSERT stops the test before the loop below could index past the shorter list.
            ASSERT_EQ(e.arguments().size(), c.arguments.size()) << c.name;
            for (std::size_t i = 0; i < c.arguments.size(); ++i) {
                EXPECT_EQ(e.arguments()[i].type, c.arguments[i].type) << c.name << " #" << i + 1;
                EXPECT_EQ(e.arguments()[i].value, c.arguments[i].value) << c.name << " #" << i + 1;
            }
        }
    }
    // A refused call must not change its counter argument.
    EXPECT_EQ(textCounter.text(), "4") << "a refused counter stays as it was";
}

}  // namespace
}  // namespace zentrav
