// SPDX-License-Identifier: GPL-3.0-or-later
// The map of paths from one station: the whole earth in the azimuthal equidistant projection
// centred on it (map/azimuthal.h), out to the antipode on the rim, with the coastlines and national
// borders, a ring every 5000 km labelled, the compass points at the rim, optionally the Maidenhead
// fields (20 by 10 degrees), and the great-circle path to each target drawn from the centre as a
// straight line, labelled with its distance and bearing (those of the geodesic, as
// `zentrav-cli path --ellipsoid` prints them).
//
// The picture is square, drawn as a list of shapes (track/drawing.h) that any painter draws: SVG
// directly, PNG and the screen through Qt's painter. Every shape that shows something says what in
// its role (the class of an SVG element):
//
//   sea        the disc of the earth          ring        a ring of 5000, 10000... km (ring-label)
//   coast      a coastline                    compass     a tick at the rim (compass-label: N, NE...)
//   border     a national border              grid        a Maidenhead field's edge (grid-label)
//   path       a path from the centre to a target, two points (target: its dot, path-label)
//   centre     the station's dot (centre-label: its name)
#pragma once

#include <string>
#include <vector>

#include "geo/geopoint.h"
#include "track/drawing.h"

namespace zentrav {

struct MapPlace {
    GeoPoint position;
    std::string name;  // UTF-8, as shown on the map
};

struct PathMapOptions {
    int size = 800;     // pixels, width and height
    bool grid = false;  // the Maidenhead fields and their names
};

inline constexpr int kSmallestMapPx = 100;
inline constexpr int kLargestMapPx = 4000;
inline constexpr double kRingStepKm = 5000;

// The map of the paths from `centre` to each target. The size is brought within kSmallestMapPx to
// kLargestMapPx.
Drawing drawPathMap(const MapPlace& centre, const std::vector<MapPlace>& targets, const PathMapOptions& options);

}  // namespace zentrav
