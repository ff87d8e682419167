// SPDX-License-Identifier: GPL-3.0-or-later
// The azimuthal equidistant projection: every place at the geodesic's bearing and distance from the
// centre (the figures of path --ellipsoid), the rim at the antipode, and lines torn at the antipode
// instead of drawn across the map.
#include "map/azimuthal.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geo/ellipsoid.h"
#include "map/outlines.h"

namespace zentrav {
namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180;
constexpr double kHalfMeridianKm = 20003.931458623;  // WGS84, pole to pole

// The largest step drawn on the map of a line, in map km.
double longestStep(const std::vector<std::vector<MapPoint>>& pieces) {
    double longest = 0;
    for (const auto& piece : pieces)
        for (std::size_t i = 1; i < piece.size(); ++i)
            longest = std::max(longest, std::hypot(piece[i].x - piece[i - 1].x, piece[i].y - piece[i - 1].y));
    return longest;
}

TEST(AzimuthalMap, PlacesLieAtTheGeodesicsBearingAndDistance) {
    const struct {
        const char* name;
        GeoPoint centre, place;
    } cases[] = {
        {"JM19 to IN80", {39.5, 3}, {40.5, -7}},
        {"New York to Singapore, over the pole", {40.639722, -73.778889}, {1.359167, 103.989444}},
        {"due south along a meridian", {39.5, 3}, {-20, 3}},
        {"from the north pole", {90, 0}, {40, -100}},
        {"from the equator, nearly antipodal", {0, 0}, {0.5, 179.5}},
        {"nearly antipodal off the equator", {39.4375, 2.79}, {-39.3, -177.3}},
    };
    for (const auto& c : cases) {
        const AzimuthalMap map(c.centre);
        double km = 0, bearing = 0;
        const MapPoint p = map.forward(c.place, &km, &bearing);
        const EllipsoidPath path = ellipsoidPath(c.centre, c.place);
        EXPECT_NEAR(km, path.distanceM / 1000, 1e-6) << c.name;
        EXPECT_NEAR(std::remainder(bearing - path.bearingFrom, 360), 0, 1e-9) << c.name;
        // On the map: the bearing clockwise from north (up), the distance from the centre.
        EXPECT_NEAR(std::hypot(p.x, p.y), std::min(km, map.rimKm()), 1e-6) << c.name;
        EXPECT_NEAR(std::remainder(std::atan2(p.x, p.y) / kDegToRad - bearing, 360), 0, 1e-6) << c.name;
    }
}

// The rim is the antipode: half a meridian away for every centre (the shortest way to the antipode
// of a place on the equator runs over a pole too), and nothing of the earth lies beyond it.
TEST(AzimuthalMap, TheRimIsTheAntipode) {
    for (const GeoPoint centre : {GeoPoint{0, 0}, GeoPoint{39.4375, 2.79}, GeoPoint{90, 0}, GeoPoint{-33.9, 18.4}}) {
        const AzimuthalMap map(centre);
        EXPECT_NEAR(map.rimKm(), kHalfMeridianKm, 1e-3) << centre.lat << " " << centre.lon;
        double farthest = 0;
        for (double lat = -89.5; lat < 90; lat += 1)
            for (double lon = -179.5; lon < 180; lon += 1) {
                double km = 0;
                map.forward({lat, lon}, &km);
                farthest = std::max(farthest, km);
            }
        EXPECT_LE(farthest, map.rimKm() + 1e-6) << centre.lat << " " << centre.lon;
        EXPECT_GT(farthest, map.rimKm() - 120) << "a place within a degree of the antipode lies near the rim";
    }
}

TEST(AzimuthalMap, LinesAreTornAtTheAntipodeNotDrawnAcrossTheMap) {
    const GeoPoint centre{39.4375, 2.79};  // its antipode: -39.4375, -177.21
    const AzimuthalMap map(centre);
    const double maxStep = map.rimKm() / 150;
    const struct {
        const char* name;
        std::vector<GeoPoint> line;
        std::size_t pieces;
    } cases[] = {
        {"a short line near the centre", {{39, 2}, {40, 3}, {41, 2}}, 1},
        {"a long step, followed along its great circle", {{50, -10}, {10, 60}}, 1},
        {"a line across the antipode: two pieces", {{-39.4375, -179}, {-39.4375, -175}}, 2},
        {"a meridian through the antipode", {{-60, -177.20833}, {-39.4375, -177.20833}, {-20, -177.20833}}, 2},
        {"a line passing 200 km from the antipode stays whole", {{-41.3, -179}, {-41.3, -175}}, 1},
    };
    for (const auto& c : cases) {
        const auto pieces = map.projectLine(c.line, maxStep);
        EXPECT_EQ(pieces.size(), c.pieces) << c.name;
        EXPECT_LE(longestStep(pieces), maxStep) << c.name;
        // Every point given is drawn where the projection puts it.
        for (const GeoPoint& p : c.line) {
            const MapPoint at = map.forward(p);
            bool found = false;
            for (const auto& piece : pieces)
                for (const MapPoint& q : piece) found = found || (q.x == at.x && q.y == at.y);
            EXPECT_TRUE(found) << c.name << ": " << p.lat << " " << p.lon;
        }
    }
}

// The whole world's outlines on maps centred where some of them pass through the antipode: no step
// drawn is longer than the step asked for, so no line streaks across the map.
TEST(AzimuthalMap, TheWorldsOutlinesNeverStreakAcrossTheMap) {
    const std::vector<Outline> world = worldOutlines();
    // A map whose antipode is a point of a coastline: that coastline runs through the tear.
    const GeoPoint onCoast = world[0].points[1];
    const GeoPoint throughTheTear{-onCoast.lat, onCoast.lon > 0 ? onCoast.lon - 180 : onCoast.lon + 180};
    for (const GeoPoint centre : {throughTheTear, GeoPoint{-39.4375, -177.2}, GeoPoint{-40.2, 176.1}, GeoPoint{0, 0},
                                  GeoPoint{-70, 0}}) {
        const AzimuthalMap map(centre);
        const double maxStep = map.rimKm() / 150;
        double longest = 0;
        std::size_t torn = 0;
        for (const Outline& o : world) {
            const auto pieces = map.projectLine(o.points, maxStep);
            longest = std::max(longest, longestStep(pieces));
            torn += pieces.size() > 1;
        }
        EXPECT_LE(longest, maxStep) << centre.lat << " " << centre.lon;
        if (centre.lat == throughTheTear.lat) {
            EXPECT_GT(torn, 0u) << "a coastline through the antipode is torn";
        }
    }
}

}  // namespace
}  // namespace zentrav
