// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/angles.h"

#include <cmath>

namespace zentrav {

namespace {

// Fraction of a degree (or of a minute) of the magnitude: the value minus its whole part as INT
// counts it, so that 46.99999999999999 minutes count as 47 whole minutes and no fraction.
double fractionOf(double x) { return std::fabs(x - INT(x)); }

double minutesOf(double angle) { return fractionOf(angle) * 60; }

}  // namespace

double GRA2DEC(const Number& degrees, const Number& minutes, const Number& seconds) {
    const double magnitude = std::fabs(degrees.value()) + divide(minutes.value(), 60) + divide(seconds.value(), 3600);
    return std::signbit(degrees.value()) ? -magnitude : magnitude;
}

Number DEC2GRA(double angle) { return Number::whole(INT(angle)); }

Number DEC2MIN(double angle) { return Number::whole(std::fabs(INT(minutesOf(angle)))); }

Number DEC2SEC(double angle) {
    const double minutes = minutesOf(angle);
    // When the minutes lie one unit in the last place below a whole number, INT has counted them
    // as that number: the seconds are then 0, never a negative remainder.
    const double seconds = (minutes - INT(minutes)) * 60;
    return Number::computed(seconds > 0 ? seconds : 0.0);
}

RoundedDms roundedDms(double angle, int secondsDecimals) {
    constexpr double kSixty = 60;
    RoundedDms d{DEC2GRA(angle), DEC2MIN(angle), ROUND(DEC2SEC(angle), secondsDecimals)};
    if (d.seconds.value() >= kSixty) {
        d.seconds = ROUND(d.seconds - Number::whole(kSixty), secondsDecimals);
        d.minutes = d.minutes + Number::whole(1);
    }
    if (d.minutes.value() >= kSixty) {
        d.minutes = d.minutes - Number::whole(kSixty);
        const double away = std::signbit(d.degrees.value()) ? -1 : 1;
        d.degrees = Number::whole(d.degrees.value() + away);
    }
    return d;
}

}  // namespace zentrav
