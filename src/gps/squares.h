// SPDX-License-Identifier: GPL-3.0-or-later
// The six-character square a moving station stands in: when it enters another one (a rover in a
// VHF contest works every square afresh), and how far ahead along its course the edge of the
// present one lies.
//
// A new square is taken with a little hysteresis, so that a station standing on an edge, whose
// fixes wander a few metres to and fro across it, is not told of a new square at every fix:
//
//   - a fix counts only while a fix is held (GpsFix::fixHeld), once per fix (a GGA decoded with a
//     fix, GpsStatus::lastFix): the same fix read again is not a second fix;
//   - the first fix after connecting (reset) gives the square the station stands in, unannounced;
//   - another square is entered when kHoldFixes fixes in a row lie in it and the last of them lies
//     at least kEdgeMarginM inside its edges. A fix back in the square held, or in a third square,
//     starts the count afresh.
//
// How far inside its square a position lies comes from the local scale of the WGS84 ellipsoid at
// the position (metres per degree north and east, from its radii of curvature): within a few
// centimetres across a subsquare (5' by 2.5', some 7 by 4.6 km at 40 degrees). The way ahead along
// a course is the geodesic that starts on it (GeographicLib), to the millimetre.
#pragma once

#include <optional>
#include <string>

#include "geo/geopoint.h"

namespace zentrav {

struct GpsFix;
class TGps;

// Fixes in a row that a new square must hold, and how far inside its edges the last of them must
// lie: a receiver standing still wanders some metres (its HDOP times a few metres), a rover at
// walking pace moves 1.4 m a second.
constexpr int kHoldFixes = 2;
constexpr double kEdgeMarginM = 10;

// A station moves, and its course over ground means something, above this speed over ground: a
// receiver standing still shows a few tenths of a km/h of noise and a course that turns at random;
// a walker makes 4 to 5 km/h.
constexpr double kMovingKmh = 3;

// The locator of the six-character square of a position (its square of the screens).
std::string squareOf(GeoPoint p);

// How far a position lies inside the edges of its six-character square, metres: the distance to
// the nearest of its four edges.
double insideSquareM(GeoPoint p);

// The edge of the six-character square ahead along a course (the geodesic that starts on it): the
// distance to it, metres, and the square beyond it (empty beyond a pole).
struct SquareEdge {
    double distanceM = 0;
    std::string next;
};
// Nothing for a position off the earth or a course that is not a number.
std::optional<SquareEdge> edgeAlongCourse(GeoPoint p, double courseDeg);

// The course over ground of a station that moves (speed over ground above kMovingKmh, and a course
// sent by RMC or VTG); nothing when it stands still or the receiver gave no course.
std::optional<double> movingCourse(const GpsFix& fix);

class SquareWatch {
public:
    // One fix at a position: the locator of the square entered with it, once, when it is another
    // square than the one held (see above); nothing otherwise.
    std::optional<std::string> fix(GeoPoint p);
    // The receiver after a change: a fix not seen before, while a fix is held, goes to fix().
    std::optional<std::string> feed(const TGps& gps);
    // Connected again: the next fix is the first, unannounced. A fix seen before stays seen.
    void reset();

    // The square held (empty before the first fix).
    const std::string& square() const { return square_; }

private:
    std::string square_;
    std::string candidate_;  // another square the last fixes lay in
    int candidateFixes_ = 0;
    long long lastSeen_ = 0;  // the receiver's count of fixes at the last one taken
};

}  // namespace zentrav
