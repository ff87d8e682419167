// SPDX-License-Identifier: GPL-3.0-or-later
// The azimuthal equidistant projection on the WGS84 ellipsoid, the map every radio shack has on its
// wall: centred on the station, every place lies in the direction of the antenna's bearing toward
// it and at the distance of the shortest path to it (the geodesic), so that each path from the
// centre is a straight line and the whole earth fills a disc whose rim is the antipode.
//
//   x = s12 sin(azi1),  y = s12 cos(azi1)
//
// with s12 the geodesic distance from the centre and azi1 the bearing at the centre (clockwise
// from true north), both from GeographicLib's inverse geodesic problem, as its
// AzimuthalEquidistant projection defines them: the distance and bearing on the map are those that
// `zentrav-cli path --ellipsoid` prints. x points east and y north, in kilometres.
//
// Near the antipode the projection tears: two places a few kilometres apart on either side of it
// lie at opposite sides of the rim. projectLine() cuts a line there instead of drawing it across
// the map or around the rim.
#pragma once

#include <vector>

#include "geo/geopoint.h"

namespace zentrav {

struct MapPoint {
    double x = 0;  // km east of the centre on the map
    double y = 0;  // km north of the centre on the map
};

class AzimuthalMap {
public:
    explicit AzimuthalMap(GeoPoint centre);

    GeoPoint centre() const { return centre_; }
    // The map's radius: the geodesic distance from the centre to its antipode (half a meridian,
    // 20,003.931 km, for every centre off the equator), in km.
    double rimKm() const { return rimKm_; }

    // The place on the map; `distanceKm` and `bearingDeg` ([0, 360)) receive the geodesic's
    // figures when given.
    MapPoint forward(GeoPoint p, double* distanceKm = nullptr, double* bearingDeg = nullptr) const;

    // A line of positions (each step taken as the great circle between them) as the pieces to draw
    // on the map: long steps followed along their great circle until each drawn step is at most
    // `maxStepKm` on the map, and the line cut where it passes within `maxStepKm` of the antipode
    // (where a step of a few kilometres on the earth runs along the rim or across the map).
    std::vector<std::vector<MapPoint>> projectLine(const std::vector<GeoPoint>& line, double maxStepKm) const;

private:
    void follow(GeoPoint a, MapPoint pa, GeoPoint b, MapPoint pb, double maxStepKm, int depth,
                std::vector<std::vector<MapPoint>>& pieces) const;

    GeoPoint centre_;
    double rimKm_ = 0;
};

// The point halfway between two positions along their great circle (on the sphere; close enough
// for the drawing of outlines).
GeoPoint midway(GeoPoint a, GeoPoint b);

}  // namespace zentrav
