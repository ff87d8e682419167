// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions between degrees-minutes-seconds and signed decimal degrees.
//
// Notation: an angle in decimal degrees is signed (south latitudes and west longitudes negative);
// in degrees-minutes-seconds only the whole degrees carry the sign, minutes and seconds are >= 0.
// A negative zero of degrees stands for the band within one degree south or west ("-0").
#pragma once

#include "core/number.h"

namespace zentrav {

// Decimal degrees of degrees, minutes and seconds: |degrees| + minutes / 60 + seconds / 3600, negative
// when the degrees are negative, a negative zero included. No range is checked.
double GRA2DEC(const Number& degrees, const Number& minutes, const Number& seconds);

// Whole degrees of an angle, truncated toward zero with INT; an angle between -1 and 0 gives -0.
Number DEC2GRA(double angle);
// Whole minutes of the angle's magnitude (>= 0).
Number DEC2MIN(double angle);
// Seconds of the angle's magnitude, with their fraction (>= 0).
Number DEC2SEC(double angle);

// Degrees, minutes and seconds of an angle as they are written together, the seconds rounded
// (ROUND) to `secondsDecimals` places first: a full 60 is carried into the minutes and on into the
// degrees (away from zero, the sign kept, -0 included), so that 39.449999 shows 39 27 0.00 at two
// places, never 39 26 60.00.
struct RoundedDms {
    Number degrees, minutes, seconds;
};
RoundedDms roundedDms(double angle, int secondsDecimals);

// Seconds of arc are written to 1e-4" (3 mm on the ground), trailing zeros trimmed.
constexpr int kArcSecondsDecimals = 4;

}  // namespace zentrav
