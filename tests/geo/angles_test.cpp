// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/angles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zentrav {
namespace {

// Degrees keep the sign, including negative zero for angles between -1 and 0, while minutes and
// seconds are never negative; 46.99999999999999 carries over into 47 0 0.
TEST(Angles, DegreesMinutesSecondsOfAnAngle) {
    const struct {
        double angle;
        double deg;
        double min;
        const char* sec;  // as a "99.99" field shows them
    } cases[] = {
        {39.4375, 39, 26, "15.00"},
        {-39.4375, -39, 26, "15.00"},
        {2.7916666666666665, 2, 47, "30.00"},
        {-3.5, -3, 30, " 0.00"},
        {45.0, 45, 0, " 0.00"},
        {39.01, 39, 0, "36.00"},       // true seconds when the whole minutes are 0
        {0.5, 0, 30, " 0.00"},         // true minutes within one degree
        {-0.5, -0.0, 30, " 0.00"},
        {0.999, 0, 59, "56.40"},
        {2.783333333333333, 2, 47, " 0.00"},  // 2 47 0 as GRA2DEC computes it
        {46.99999999999999, 47, 0, " 0.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DEC2GRA(c.angle).value(), c.deg) << c.angle;
        // Comparing sign bits tells -0.0 from 0, which EXPECT_EQ alone cannot, so -0.5 keeps its
        // negative sign in the degrees.
        EXPECT_EQ(std::signbit(DEC2GRA(c.angle).value()), std::signbit(c.deg)) << c.angle;
        EXPECT_EQ(DEC2MIN(c.angle).value(), c.min) << c.angle;
        EXPECT_GE(DEC2SEC(c.angle).value(), 0) << c.angle;
        // Seconds are compared through the field format, so 29.9999999999996 shows as "30.00"
        // while its raw value stays just below 30.
        EXPECT_EQ(fixedFormat(DEC2SEC(c.angle).value(), "99.99"), c.sec) << c.angle;
    }
    EXPECT_NEAR(DEC2SEC(2.7916666666666665).value(), 29.9999999999996, 1e-12);
    EXPECT_LT(DEC2SEC(2.7916666666666665).value(), 30) << "the seconds keep their fraction";
}

// GRA2DEC gives minutes and seconds the sign of the degrees: "-3" with 30 minutes is -3.5, and
// "-0" read by VAL makes -0.5; minutes over 60 are simply added, so 200 and 75 give 201.25.
TEST(Angles, DecimalDegreesTakeTheSignOfTheDegrees) {
    const struct {
        const char* deg;
        double min, sec;
        double expected;
    } cases[] = {
        {"0", 30, 0, 0.5},  {"-0", 30, 0, -0.5}, {"0", 0, 0, 0},   {"0", 15, 0, 0.25},
        {"-3", 30, 0, -3.5}, {"39", 26, 15, 39.4375}, {"2", 47, 30, 2.7916666666666665},
        {"200", 75, 0, 201.25},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GRA2DEC(VAL(c.deg), Number::whole(c.min), Number::whole(c.sec)), c.expected) << c.deg;
    EXPECT_TRUE(std::signbit(GRA2DEC(VAL("-0"), Number::whole(0), Number::whole(0))));
}

TEST(Angles, RoundTripKeepsTheHemisphere) {
    for (double angle : {-0.5, -0.25, 0.75, -39.4375, 12.5}) {
        // Splitting the angle and joining it again must give it back within 1e-12 and with the
        // same sign bit.
        const double back = GRA2DEC(DEC2GRA(angle), DEC2MIN(angle), DEC2SEC(angle));
        EXPECT_NEAR(back, angle, 1e-12) << angle;
        EXPECT_EQ(std::signbit(back), std::signbit(angle)) << angle;
    }
}

}  // namespace
}  // namespace zentrav
