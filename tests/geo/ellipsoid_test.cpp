// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/ellipsoid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zentrav {
namespace {

// WGS84 figures as published: the meridian all round, the equator all round (2 pi a).
constexpr double kMeridianRoundM = 40007862.917;
constexpr double kEquatorRoundM = 40075016.686;

double dms(double d, double m, double s) { return d + m / 60 + s / 3600; }

// Geodesics published with GeographicLib: its manual page of GeodSolve (JFK to Singapore Changi:
// 003:18:29.9 177:29:09.2 15347628), the inverse example of its documentation (JFK to LHR),
// the example of its Python documentation (Wellington to Salamanca), the nearly antipodal example of
// Karney's "Algorithms for geodesics" (2013), and the quarter meridian of WGS84.
TEST(Ellipsoid, PublishedGeodesics) {
    const struct {
        const char* name;
        GeoPoint from, to;
        double s12, azi1, azi2;  // azi2: the direction of travel on arrival
        double sTolerance, aziTolerance;
    } cases[] = {
        {"JFK to Changi", {dms(40, 38, 23), -dms(73, 46, 44)}, {dms(1, 21, 33), dms(103, 59, 22)}, 15347628,
         dms(3, 18, 29.9), dms(177, 29, 9.2), 0.5, 0.05 / 3600},
        {"JFK to LHR", {40.6, -73.8}, {51.6, -0.5}, 5551759.400319, 51.198882845579831, 107.82177673551426, 1e-6,
         1e-9},
        {"Wellington to Salamanca", {-41.32, 174.81}, {40.96, -5.50}, 19959679.267353, 161.067669986160,
         18.825195123247, 1e-6, 1e-9},
        {"nearly antipodal", {-30, 0}, {29.9, 179.8}, 19989832.827610, 161.890524, 18.090737, 1e-6, 1e-6},
        {"quarter meridian", {0, 0}, {90, 0}, 10001965.729, 0, 0, 1e-3, 1e-9},
    };
    for (const auto& c : cases) {
        const EllipsoidPath p = ellipsoidPath(c.from, c.to);
        EXPECT_NEAR(p.distanceM, c.s12, c.sTolerance) << c.name;
        EXPECT_NEAR(p.bearingFrom, c.azi1, c.aziTolerance) << c.name;
        // The station at TO looks back along its arrival.
        EXPECT_NEAR(p.bearingTo, std::fmod(c.azi2 + 180, 360), c.aziTolerance) << c.name;
        EXPECT_NEAR(p.longBearingFrom, std::fmod(c.azi1 + 180, 360), c.aziTolerance) << c.name;
        EXPECT_NEAR(p.longBearingTo, c.azi2, c.aziTolerance) << c.name;
    }
}

// On a meridian the great ellipse is the meridian: short and long path make its round. On the
// equator it is the equator: the long path is the rest of 2 pi a, also where the geodesic itself
// leaves the equator for the pole (beyond 179.4 degrees of longitude).
TEST(Ellipsoid, LongPathOnAMeridianAndOnTheEquator) {
    const struct {
        const char* name;
        GeoPoint from, to;
    } meridians[] = {
        {"equator to 45 N", {0, 0}, {45, 0}},
        {"across the equator", {-30, 20}, {10, 20}},
        {"over the pole", {80, 10}, {70, -170}},
        {"the same place: the whole meridian", {39.4375, 2.7916666666666665}, {39.4375, 2.7916666666666665}},
        {"antipodes on the equator: the geodesic and the ellipse run over a pole", {0, 0}, {0, 180}},
    };
    for (const auto& c : meridians) {
        const EllipsoidPath p = ellipsoidPath(c.from, c.to);
        EXPECT_NEAR(p.longDistanceM + p.distanceM, kMeridianRoundM, 1e-3) << c.name;
    }
    EXPECT_NEAR(ellipsoidPath({0, 0}, {45, 0}).longDistanceM, kMeridianRoundM - 4984944.378, 1e-3);

    const double metresPerDegree = kEquatorRoundM / 360;
    const struct {
        const char* name;
        GeoPoint from, to;
        double longDeg;  // of the equator
    } equator[] = {
        {"a quarter", {0, 0}, {0, 90}, 270},
        {"westward", {0, 10}, {0, -20}, 330},
        {"where the geodesic leaves for the pole", {0, 0}, {0, 179.5}, 180.5},
    };
    for (const auto& c : equator)
        EXPECT_NEAR(ellipsoidPath(c.from, c.to).longDistanceM, c.longDeg * metresPerDegree, 1e-3) << c.name;
}

// Elsewhere the great ellipse lies between the meridian and the equator, and the long path is
// what remains of it: checked against a numerical integration of the section of the ellipsoid
// (two million chords along the plane through the centre and both points).
TEST(Ellipsoid, LongPathElsewhere) {
    const struct {
        const char* name;
        GeoPoint from, to;
        double longM;
    } cases[] = {
        {"JM19 to IN80", {39.5, 3}, {40.5, -3}, 39521432.915},
        {"JFK to Changi", {dms(40, 38, 23), -dms(73, 46, 44)}, {dms(1, 21, 33), dms(103, 59, 22)}, 24660366.415},
    };
    for (const auto& c : cases) {
        const EllipsoidPath p = ellipsoidPath(c.from, c.to);
        EXPECT_NEAR(p.longDistanceM, c.longM, 0.01) << c.name;
        EXPECT_GT(p.longDistanceM + p.distanceM, kMeridianRoundM) << c.name;
        EXPECT_LT(p.longDistanceM + p.distanceM, kEquatorRoundM) << c.name;
    }
}

TEST(Ellipsoid, BearingsStayWithinTheCompass) {
    const struct {
        GeoPoint from, to;
        double from360, to360;
    } cases[] = {
        {{0, 0}, {0, 10}, 90, 270},   // due east on the equator
        {{0, 10}, {0, 0}, 270, 90},
        {{10, 5}, {20, 5}, 0, 180},   // due north: 0, never 360
        {{20, 5}, {10, 5}, 180, 0},
    };
    for (const auto& c : cases) {
        const EllipsoidPath p = ellipsoidPath(c.from, c.to);
        EXPECT_NEAR(p.bearingFrom, c.from360, 1e-9) << c.from.lat << " " << c.from.lon;
        EXPECT_NEAR(p.bearingTo, c.to360, 1e-9) << c.from.lat << " " << c.from.lon;
        EXPECT_FALSE(std::signbit(p.bearingFrom) || std::signbit(p.bearingTo) || std::signbit(p.longBearingFrom));
        EXPECT_LT(p.bearingFrom, 360);
        EXPECT_LT(p.bearingTo, 360);
        EXPECT_LT(p.longBearingFrom, 360);
        EXPECT_LT(p.longBearingTo, 360);
    }
}

}  // namespace
}  // namespace zentrav
