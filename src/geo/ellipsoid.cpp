// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/ellipsoid.h"

#include <GeographicLib/Constants.hpp>
#include <GeographicLib/EllipticFunction.hpp>
#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zentrav {

// Notation: a, b the ellipsoid's semi-axes; P1, P2 the positions as earth-centred vectors; n the
// unit normal of the great ellipse's plane; e1 the unit vector where that plane meets the equator
// (the great ellipse's semi-major axis, of length a), e2 = n x e1 the one toward its highest
// latitude (its semi-minor axis, of length bg); sigma the eccentric anomaly along the great
// ellipse, counted from e1: P = a cos(sigma) e1 + bg sin(sigma) e2.

namespace {

using GeographicLib::Constants;
using GeographicLib::EllipticFunction;
using GeographicLib::Geocentric;
using GeographicLib::Geodesic;

constexpr double kHalfTurnDeg = 180;
constexpr double kFullTurnDeg = 360;
constexpr double kQuarterTurnRad = std::numbers::pi / 2;
// Below this sine of the angle between P1 and P2 (seen from the centre) they are taken as the same
// or opposite: their cross product no longer fixes a plane to better than a metre.
constexpr double kCollinearSine = 1e-12;

struct Vec {
    double x = 0, y = 0, z = 0;
};
Vec cross(const Vec& u, const Vec& v) { return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x}; }
double dot(const Vec& u, const Vec& v) { return u.x * v.x + u.y * v.y + u.z * v.z; }
double norm(const Vec& v) { return std::sqrt(dot(v, v)); }
Vec scaled(const Vec& v, double k) { return {v.x * k, v.y * k, v.z * k}; }

Vec earthCentred(GeoPoint p) {
    Vec v;
    Geocentric::WGS84().Forward(p.lat, p.lon, 0, v.x, v.y, v.z);
    return v;
}

// The unit vector pointing along the ground at p in the direction of the azimuth (degrees).
Vec heading(GeoPoint p, double azimuthDeg) {
    constexpr double kDegToRad = std::numbers::pi / kHalfTurnDeg;
    const double sphi = std::sin(p.lat * kDegToRad), cphi = std::cos(p.lat * kDegToRad);
    const double slam = std::sin(p.lon * kDegToRad), clam = std::cos(p.lon * kDegToRad);
    const double salp = std::sin(azimuthDeg * kDegToRad), calp = std::cos(azimuthDeg * kDegToRad);
    const Vec northward{-sphi * clam, -sphi * slam, cphi};
    const Vec eastward{-slam, clam, 0};
    return {calp * northward.x + salp * eastward.x, calp * northward.y + salp * eastward.y,
            calp * northward.z + salp * eastward.z};
}

// The longer arc of the great ellipse through P1 and P2 (metres); azi1 the geodesic's first
// direction, which fixes the plane when the positions alone do not.
double longArcM(GeoPoint from, GeoPoint to, double azi1) {
    const double a = Constants::WGS84_a();
    const double b = a * (1 - Constants::WGS84_f());
    const Vec p1 = earthCentred(from), p2 = earthCentred(to);
    Vec n = cross(p1, p2);
    if (norm(n) <= kCollinearSine * norm(p1) * norm(p2)) n = cross(p1, heading(from, azi1));
    n = scaled(n, 1 / norm(n));
    // The plane meets the equator along e1; the equatorial plane itself is a circle of radius a.
    Vec e1{-n.y, n.x, 0};
    e1 = norm(e1) > 0 ? scaled(e1, 1 / norm(e1)) : Vec{1, 0, 0};
    const Vec e2 = cross(n, e1);
    // A point r e2 lies on the ellipsoid where r^2 (cos^2 i / a^2 + sin^2 i / b^2) = 1, i being the
    // plane's inclination to the equator (sin i = e2.z).
    const double sini = e2.z, cosi2 = 1 - sini * sini;
    const double bg = 1 / std::sqrt(cosi2 / (a * a) + sini * sini / (b * b));
    const double k2 = 1 - (bg * bg) / (a * a);
    // Arc from e1 to sigma: the integral of sqrt(a^2 sin^2 t + bg^2 cos^2 t) dt from 0 to sigma,
    // which is a (E(pi/2) - E(pi/2 - sigma)) with E the elliptic integral of the second kind of
    // modulus k2 (GeographicLib extends E beyond a quarter turn). Between two points E(pi/2)
    // cancels; all round it is 4 a E(pi/2).
    const EllipticFunction ell(k2);
    const auto sigma = [&](const Vec& p) { return std::atan2(dot(p, e2) / bg, dot(p, e1) / a); };
    const double one = a * std::fabs(ell.E(kQuarterTurnRad - sigma(p1)) - ell.E(kQuarterTurnRad - sigma(p2)));
    const double other = 4 * a * ell.E() - one;
    return std::max(one, other);
}

// An angle brought into [0, 360), without a negative zero.
double bearing360(double deg) {
    double r = std::fmod(deg, kFullTurnDeg);
    if (r < 0) r += kFullTurnDeg;
    if (r >= kFullTurnDeg) r -= kFullTurnDeg;
    return r + 0.0;
}

}  // namespace

EllipsoidPath ellipsoidPath(GeoPoint from, GeoPoint to) {
    EllipsoidPath p;
    double azi1 = 0, azi2 = 0;
    Geodesic::WGS84().Inverse(from.lat, from.lon, to.lat, to.lon, p.distanceM, azi1, azi2);
    // azi2 is the direction of travel on arrival; the station at TO looks back along it.
    p.bearingFrom = bearing360(azi1);
    p.bearingTo = bearing360(azi2 + kHalfTurnDeg);
    p.longDistanceM = longArcM(from, to, azi1);
    p.longBearingFrom = bearing360(p.bearingFrom + kHalfTurnDeg);
    p.longBearingTo = bearing360(p.bearingTo + kHalfTurnDeg);
    return p;
}

}  // namespace zentrav
