// SPDX-License-Identifier: GPL-3.0-or-later
// A position on the earth in signed decimal degrees: south latitudes and west longitudes negative.
#pragma once

#include <string>

#include "core/number.h"

namespace zentrav {

struct GeoPoint {
    double lat = 0;
    double lon = 0;
};

// The earth's range of each angle: latitudes from pole to pole, longitudes from the antimeridian
// west to the antimeridian east (both ends the same meridian).
constexpr double kMaxLatitudeDeg = 90;
constexpr double kMaxLongitudeDeg = 180;

// True for an angle within its range, ends included; false for one beyond it and for a value that
// is not a number. Every position that comes from outside (typed, decoded, read from a file) is
// checked with these before it is turned into a locator.
inline bool validLatitude(double lat) { return lat >= -kMaxLatitudeDeg && lat <= kMaxLatitudeDeg; }
inline bool validLongitude(double lon) { return lon >= -kMaxLongitudeDeg && lon <= kMaxLongitudeDeg; }
inline bool positionInRange(double lat, double lon) { return validLatitude(lat) && validLongitude(lon); }
inline bool positionInRange(GeoPoint p) { return positionInRange(p.lat, p.lon); }

// Decimal degrees are written to 1e-9 degree (0.1 mm on the ground), trailing zeros trimmed:
// "39.4375", "-0.125", "2.791666667".
constexpr int kDegreesDecimals = 9;
inline std::string degreesText(double deg) { return decimalText(deg, kDegreesDecimals); }

}  // namespace zentrav
