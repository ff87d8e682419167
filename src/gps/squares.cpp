// SPDX-License-Identifier: GPL-3.0-or-later
#include "gps/squares.h"

#include <GeographicLib/Constants.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/number.h"
#include "geo/extlocator.h"
#include "gps/fix.h"
#include "gps/tgps.h"

namespace zentrav {

// Notation: phi the latitude; M the ellipsoid's radius of curvature in the meridian, N in the
// prime vertical; a, f, e2 its semi-major axis, flattening and squared eccentricity.

namespace {

constexpr int kSquareLength = 6;
// A six-character square: 5' of longitude by 2.5' of latitude.
constexpr double kSquareLonDeg = 1.0 / 12;
constexpr double kSquareLatDeg = 1.0 / 24;
constexpr double kDegToRad = std::numbers::pi / 180;
// Components of a course's direction smaller than this run along the edges they would meet (the
// sine of 180 degrees is 1.2e-16, not 0).
constexpr double kAlongEdge = 1e-12;

// Metres per degree north and east at a latitude: M and N cos(phi), in the radians of a degree.
//   M = a (1 - e2) / (1 - e2 sin^2 phi)^(3/2),   N = a / (1 - e2 sin^2 phi)^(1/2)
struct Scale {
    double north = 0, east = 0;
};
Scale scaleAt(double latDeg) {
    const double a = GeographicLib::Constants::WGS84_a();
    const double f = GeographicLib::Constants::WGS84_f();
    const double e2 = f * (2 - f);
    const double sphi = std::sin(latDeg * kDegToRad);
    const double w = 1 - e2 * sphi * sphi;
    const double m = a * (1 - e2) / (w * std::sqrt(w));
    const double n = a / std::sqrt(w);
    return {m * kDegToRad, n * std::cos(latDeg * kDegToRad) * kDegToRad};
}

// The edges of the square of a position, degrees.
struct Bounds {
    double south = 0, north = 0, west = 0, east = 0;
    GeoPoint centre;
};
Bounds boundsOf(const std::string& square) {
    const GeoPoint c = locatorCentre(square).value_or(GeoPoint{});
    return {c.lat - kSquareLatDeg / 2, c.lat + kSquareLatDeg / 2, c.lon - kSquareLonDeg / 2, c.lon + kSquareLonDeg / 2, c};
}

}  // namespace

std::string squareOf(GeoPoint p) { return locatorOf(p.lat, p.lon, kSquareLength); }

double insideSquareM(GeoPoint p) {
    if (!positionInRange(p)) return 0;
    const Bounds b = boundsOf(squareOf(p));
    const Scale s = scaleAt(p.lat);
    const double m = std::min({(p.lat - b.south) * s.north, (b.north - p.lat) * s.north, (p.lon - b.west) * s.east,
                               (b.east - p.lon) * s.east});
    return std::max(m, 0.0);
}

// The way ahead from a position on a course is the geodesic that starts on it. The first guess
// takes it as a straight line on the local plane: it meets the first edge it reaches at the
// smaller of its distances to the two edges it heads for. A geodesic that runs west-north-west
// at 40 degrees north turns some metres away from that line over a subsquare, so the guess is
// made good from where the geodesic really is: at the point reached, the same straight line (on
// the plane there, in the geodesic's direction there) gives the distance still to go, or gone too
// far, to the edge. Two such steps bring it within millimetres.
namespace {

struct Ahead {
    double distanceM;   // to the edge met first (negative: past it)
    bool eastward;      // the edge met is a meridian
    bool northward;     // the edge met is a parallel (both at a corner)
};

Ahead aheadOnPlane(GeoPoint p, double azimuthDeg, const Bounds& b) {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    const Scale s = scaleAt(p.lat);
    const double east = std::sin(azimuthDeg * kDegToRad);
    const double north = std::cos(azimuthDeg * kDegToRad);
    const double tEast = east > kAlongEdge    ? (b.east - p.lon) * s.east / east
                         : east < -kAlongEdge ? (p.lon - b.west) * s.east / -east
                                              : kNever;
    const double tNorth = north > kAlongEdge    ? (b.north - p.lat) * s.north / north
                          : north < -kAlongEdge ? (p.lat - b.south) * s.north / -north
                                                : kNever;
    return {std::min(tEast, tNorth), tEast <= tNorth, tNorth <= tEast};
}

constexpr int kGeodesicSteps = 2;

}  // namespace

std::optional<SquareEdge> edgeAlongCourse(GeoPoint p, double courseDeg) {
    if (!positionInRange(p) || !std::isfinite(courseDeg)) return std::nullopt;
    const Bounds b = boundsOf(squareOf(p));
    // Longitudes of the geodesic are kept unrolled (GeographicLib's LONG_UNROLL): an edge on the
    // antimeridian is met at 180 or -180, not at the other end of the world.
    Ahead ahead = aheadOnPlane(p, courseDeg, b);
    double distanceM = std::max(ahead.distanceM, 0.0);
    using GeographicLib::Geodesic;
    constexpr unsigned kOutputs = Geodesic::LATITUDE | Geodesic::LONGITUDE | Geodesic::AZIMUTH | Geodesic::LONG_UNROLL;
    const GeographicLib::GeodesicLine line = Geodesic::WGS84().Line(p.lat, p.lon, courseDeg, kOutputs | Geodesic::DISTANCE_IN);
    for (int step = 0; step < kGeodesicSteps && distanceM > 0; ++step) {
        GeoPoint at;
        double azimuth = 0, unused = 0;
        line.GenPosition(false, distanceM, kOutputs, at.lat, at.lon, azimuth, unused, unused, unused, unused, unused);
        ahead = aheadOnPlane(at, azimuth, b);
        distanceM = std::max(distanceM + ahead.distanceM, 0.0);
    }
    SquareEdge edge;
    edge.distanceM = distanceM;
    // The square beyond: one step across the edge met (both at a corner), from the centre.
    const double east = std::sin(courseDeg * kDegToRad), north = std::cos(courseDeg * kDegToRad);
    GeoPoint next = b.centre;
    if (ahead.eastward) next.lon += east > 0 ? kSquareLonDeg : -kSquareLonDeg;
    if (ahead.northward) next.lat += north > 0 ? kSquareLatDeg : -kSquareLatDeg;
    if (next.lon > kMaxLongitudeDeg) next.lon -= 2 * kMaxLongitudeDeg;
    if (next.lon < -kMaxLongitudeDeg) next.lon += 2 * kMaxLongitudeDeg;
    if (validLatitude(next.lat)) edge.next = squareOf(next);
    return edge;
}

std::optional<double> movingCourse(const GpsFix& fix) {
    const std::optional<double>& course = fix.sky().course;
    if (!course || !fix.cSpeed) return std::nullopt;
    if (!(VAL(*fix.cSpeed).value() > kMovingKmh)) return std::nullopt;
    return course;
}

std::optional<std::string> SquareWatch::fix(GeoPoint p) {
    if (!positionInRange(p)) return std::nullopt;
    const std::string square = squareOf(p);
    if (square_.empty()) {
        square_ = square;  // where the station stands: no news
        return std::nullopt;
    }
    if (square == square_) {
        candidate_.clear();
        candidateFixes_ = 0;
        return std::nullopt;
    }
    if (square != candidate_) {
        candidate_ = square;
        candidateFixes_ = 0;
    }
    ++candidateFixes_;
    if (candidateFixes_ < kHoldFixes || insideSquareM(p) < kEdgeMarginM) return std::nullopt;
    square_ = square;
    candidate_.clear();
    candidateFixes_ = 0;
    return square;
}

std::optional<std::string> SquareWatch::feed(const TGps& gps) {
    if (!gps.fixHeld() || !gps.hasPosition) return std::nullopt;
    const long long fixes = gps.status().fixes;
    if (fixes == 0 || fixes == lastSeen_) return std::nullopt;
    lastSeen_ = fixes;
    return fix({gps.nLat, gps.nLong});
}

void SquareWatch::reset() {
    square_.clear();
    candidate_.clear();
    candidateFixes_ = 0;
}

}  // namespace zentrav
