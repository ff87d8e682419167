// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/greatcircle.h"

#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "geo/locator.h"

namespace zentrav {

// Notation: phi1, lambda1 for the start, phi2, lambda2 for the destination, in radians, longitudes
// positive to the west as the spherical course formula expects; d is the central angle between
// them, in radians.

namespace {

// 2 pi written with eleven decimals: the only source of pi in the computation.
constexpr double kFullTurnRad = 6.28318530718;
constexpr double kFullTurnDeg = 360;
constexpr double kDeg2Rad = kFullTurnRad / kFullTurnDeg;  // 0.017453292519944444
constexpr double kRad2Deg = kFullTurnDeg / kFullTurnRad;  // 57.29577951307855
static_assert(kDeg2Rad == 0.017453292519944444 && kRad2Deg == 57.29577951307855);
constexpr double kHalfTurnDeg = 180;
// One nautical mile per minute of arc.
constexpr double kNauticalMilesPerDeg = 60;
constexpr double kKmPerNauticalMile = 1.852;
constexpr double kEarthRoundKm = 40000;  // the long path is the earth's round minus the short path
// Results are rounded to tenths first (of a degree, of a nautical mile, of a kilometre).
constexpr double kTenths = 10;

double sinOf(double radians) { return std::sin(radians); }
double cosOf(double radians) { return std::cos(radians); }
// Limited to -1..1: rounding can carry the cosine of the central angle of two identical locators
// just above 1, where the arc cosine has no value; limited, it gives 0 as it should.
double acosOf(double x) { return std::acos(std::clamp(x, -1.0, 1.0)); }

// The two positions and what both operations take from them. Each sine and cosine is computed
// once and reused: the same argument gives the same value, so nothing changes but the time.
struct Path {
    bool blank = true;
    double phi1 = 0, lambda1 = 0, phi2 = 0, lambda2 = 0;
    double sinPhi1 = 0, cosPhi1 = 0, sinPhi2 = 0, cosPhi2 = 0;
    double d = 0;
};

// The preparation of both RUMBO and DIST: blank texts give nothing to compute; otherwise both
// locators are trimmed, upper-cased and completed, taken at the centres of their subsquares, and
// d = ACOS((SIN phi1 * SIN phi2) + ((COS phi1 * COS phi2) * COS(lambda1 - lambda2))).
Path prepare(std::string_view start, std::string_view destination) {
    Path p;
    if (EMPTY(start) || EMPTY(destination)) return p;
    p.blank = false;
    const std::string from = completeLocator(start);
    const std::string to = completeLocator(destination);
    p.phi1 = QRA2LAT(from) * kDeg2Rad;
    p.lambda1 = (QRA2LON(from) * kDeg2Rad) * -1;
    p.phi2 = QRA2LAT(to) * kDeg2Rad;
    p.lambda2 = (QRA2LON(to) * kDeg2Rad) * -1;
    p.sinPhi1 = sinOf(p.phi1);
    p.cosPhi1 = cosOf(p.phi1);
    p.sinPhi2 = sinOf(p.phi2);
    p.cosPhi2 = cosOf(p.phi2);
    p.d = acosOf((p.sinPhi1 * p.sinPhi2) + ((p.cosPhi1 * p.cosPhi2) * cosOf(p.lambda1 - p.lambda2)));
    return p;
}

// q = (SIN phi2 - SIN phi1 * COS d) / (SIN d * COS phi1): the cosine of the course; a zero divisor
// gives 0 like every division by zero.
double courseCosine(const Path& p) {
    return divide(p.sinPhi2 - p.sinPhi1 * cosOf(p.d), sinOf(p.d) * p.cosPhi1);
}

}  // namespace

Number RUMBO(std::string_view start, std::string_view destination) {
    const Path p = prepare(start, destination);
    if (p.blank) return Number::whole(0);
    double course = 0;
    if (sinOf(p.lambda2 - p.lambda1) < 0) {
        course = acosOf(courseCosine(p));  // destination to the east
    } else if (p.lambda2 - p.lambda1 == 0) {
        course = p.phi2 < p.phi1 ? kDeg2Rad * kHalfTurnDeg : 0;  // same longitude: due south or north
    } else {
        course = kFullTurnRad - acosOf(courseCosine(p));  // destination to the west
    }
    // Two roundings one after the other: 250.483 degrees gives 250.5 and then 251; 359.67 gives
    // 359.7 and then 360, which stays 360.
    const double tenths = ROUND((course * kRad2Deg) * kTenths, 0) / kTenths;
    return Number::whole(ROUND(tenths, 0));
}

Number DIST(std::string_view start, std::string_view destination) {
    const Path p = prepare(start, destination);
    if (p.blank) return Number::whole(0);
    const double nauticalMiles = ROUND(((kRad2Deg * p.d) * kNauticalMilesPerDeg) * kTenths, 0) / kTenths;
    const double km = ROUND((kKmPerNauticalMile * nauticalMiles) * kTenths, 0) / kTenths;
    return Number::whole(ROUND(km, 0));
}

double stepKm(double lat1, double lon1, double lat2, double lon2) {
    // d = 2 asin(sqrt(sin^2((phi2 - phi1) / 2) + cos phi1 cos phi2 sin^2((lambda2 - lambda1) / 2)))
    const double phi1 = lat1 * kDeg2Rad, phi2 = lat2 * kDeg2Rad;
    const double sinHalfDphi = std::sin((phi2 - phi1) / 2);
    const double sinHalfDlambda = std::sin((lon2 - lon1) * kDeg2Rad / 2);
    const double h = sinHalfDphi * sinHalfDphi + std::cos(phi1) * std::cos(phi2) * sinHalfDlambda * sinHalfDlambda;
    const double d = 2 * std::asin(std::sqrt(std::clamp(h, 0.0, 1.0)));
    return kKmPerNauticalMile * ((kRad2Deg * d) * kNauticalMilesPerDeg);
}

Number SIN(const Number& radians) { return Number::computed(sinOf(radians.value())); }
Number COS(const Number& radians) { return Number::computed(cosOf(radians.value())); }
Number ACOS(const Number& x) { return Number::computed(acosOf(x.value())); }

Number longPathBearing(const Number& bearing) {
    const Number turns = (bearing + Number::whole(kHalfTurnDeg)) / Number::whole(kFullTurnDeg);
    return ROUND((turns - INT(turns)) * Number::whole(kFullTurnDeg), 0);
}

Number longPathDistance(const Number& distance) { return Number::whole(kEarthRoundKm) - distance; }

}  // namespace zentrav
