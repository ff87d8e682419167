// SPDX-License-Identifier: GPL-3.0-or-later
// Great-circle bearing and distance between the centres of two locators, on a spherical earth.
#pragma once

#include <string_view>

#include "core/number.h"

namespace zentrav {

// Initial bearing from start to destination in whole degrees, 0 to 360 (360 stays 360); 0 when
// either text is blank.
Number RUMBO(std::string_view start, std::string_view destination);

// Distance in whole kilometres; 0 when either text is blank.
Number DIST(std::string_view start, std::string_view destination);

// Great-circle distance in kilometres between two positions (decimal degrees), on the same sphere
// as DIST (one nautical mile of 1.852 km per minute of arc, pi from 6.28318530718), unrounded.
// The haversine form keeps steps of a metre or less exact, where the cosine form that DIST uses
// loses them to rounding.
double stepKm(double lat1, double lon1, double lat2, double lon2);

// The long path: the opposite direction, bearing + 180 brought into 0..359 with the program's
// rounding (284 gives 104, 180 gives 0, 360 gives 180), and the earth's round of 40000 km minus
// the short path.
Number longPathBearing(const Number& bearing);
Number longPathDistance(const Number& distance);

// The platform's sine, cosine and arc cosine as computed doubles. ACOS limits its argument to
// -1..1, so that identical locators give distance 0 at every latitude.
Number SIN(const Number& radians);
Number COS(const Number& radians);
Number ACOS(const Number& x);

}  // namespace zentrav
