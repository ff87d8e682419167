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

}  // namespace zentrav
