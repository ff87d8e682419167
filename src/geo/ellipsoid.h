// SPDX-License-Identifier: GPL-3.0-or-later
// Paths between two positions on the WGS84 ellipsoid, beside the sphere of the pocket rules.
//
//   short path  the geodesic, the shortest path on the ellipsoid (GeographicLib's inverse
//               problem: accurate to 15 nm), with the initial bearing at each end toward the other
//   long path   the rest of the great ellipse through both positions: the great ellipse is the
//               section of the ellipsoid by the plane through its centre and the two positions
//               (a meridian, the equator, or an ellipse between them); the long path is the longer
//               of the two arcs into which the positions cut it (40,007.863 km all round a
//               meridian, 40,075.017 km round the equator). Its bearings are the short path's
//               turned round, where an antenna points for it.
// Positions that are the same or opposite lie on no single plane with the centre: there the plane
// holds the short path's first direction (the meridian, for the same position twice).
#pragma once

#include "geo/geopoint.h"

namespace zentrav {

struct EllipsoidPath {
    double distanceM = 0;         // the geodesic, metres
    double bearingFrom = 0;       // degrees clockwise from true north, [0, 360): at FROM toward TO
    double bearingTo = 0;         // at TO toward FROM
    double longDistanceM = 0;     // the longer arc of the great ellipse, metres
    double longBearingFrom = 0;   // bearingFrom turned round
    double longBearingTo = 0;     // bearingTo turned round
};

// Both paths between two positions (latitudes within [-90, 90]).
EllipsoidPath ellipsoidPath(GeoPoint from, GeoPoint to);

}  // namespace zentrav
