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

// The platform's sine, cosine and arc cosine as computed doubles. ACOS limits its argument to
// -1..1, so that identical locators give distance 0 at every latitude.
Number SIN(const Number& radians);
Number COS(const Number& radians);
Number ACOS(const Number& x);

}  // namespace zentrav
