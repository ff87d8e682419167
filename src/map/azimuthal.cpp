// SPDX-License-Identifier: GPL-3.0-or-later
#include "map/azimuthal.h"

#include <GeographicLib/Geodesic.hpp>

#include <cmath>
#include <numbers>

namespace zentrav {

namespace {

using GeographicLib::Geodesic;

constexpr double kMetresPerKm = 1000;
constexpr double kHalfTurnDeg = 180;
constexpr double kFullTurnDeg = 360;
constexpr double kDegToRad = std::numbers::pi / kHalfTurnDeg;
// Halving a step this many times brings even 20,000 km below a metre: a step still long on the
// map then crosses the tear at the antipode.
constexpr int kMaxHalvings = 26;

double mapDistance(MapPoint a, MapPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

AzimuthalMap::AzimuthalMap(GeoPoint centre) : centre_(centre) {
    double s12 = 0;
    Geodesic::WGS84().Inverse(centre.lat, centre.lon, -centre.lat, centre.lon + kHalfTurnDeg, s12);
    rimKm_ = s12 / kMetresPerKm;
}

MapPoint AzimuthalMap::forward(GeoPoint p, double* distanceKm, double* bearingDeg) const {
    double s12 = 0, azi1 = 0, azi2 = 0;
    Geodesic::WGS84().Inverse(centre_.lat, centre_.lon, p.lat, p.lon, s12, azi1, azi2);
    // Nothing lies beyond the antipode; a place within a rounding of it stays on the rim.
    const double km = std::min(s12 / kMetresPerKm, rimKm_);
    if (distanceKm) *distanceKm = s12 / kMetresPerKm;
    if (bearingDeg) *bearingDeg = azi1 < 0 ? azi1 + kFullTurnDeg : azi1;
    return {km * std::sin(azi1 * kDegToRad), km * std::cos(azi1 * kDegToRad)};
}

std::vector<std::vector<MapPoint>> AzimuthalMap::projectLine(const std::vector<GeoPoint>& line,
                                                             double maxStepKm) const {
    std::vector<std::vector<MapPoint>> pieces;
    if (line.empty()) return pieces;
    MapPoint previous = forward(line[0]);
    pieces.push_back({previous});
    for (std::size_t i = 1; i < line.size(); ++i) {
        const MapPoint next = forward(line[i]);
        follow(line[i - 1], previous, line[i], next, maxStepKm, 0, pieces);
        previous = next;
    }
    std::erase_if(pieces, [](const std::vector<MapPoint>& piece) { return piece.size() < 2; });
    return pieces;
}

// Adds the step from a to b to the last piece, halving it along its great circle while it is long
// on the map; where halving no longer shortens it, the line is torn: b starts a new piece.
void AzimuthalMap::follow(GeoPoint a, MapPoint pa, GeoPoint b, MapPoint pb, double maxStepKm, int depth,
                          std::vector<std::vector<MapPoint>>& pieces) const {
    if (mapDistance(pa, pb) <= maxStepKm) {
        pieces.back().push_back(pb);
        return;
    }
    // Both ends within a step of the antipode: on the map, a long arc along the rim or a jump across
    // the disc, where the earth has a few kilometres. That neighbourhood is the rim's thin outer
    // band on the map; the line is cut there.
    const auto nearAntipode = [&](MapPoint p) { return std::hypot(p.x, p.y) >= rimKm_ - maxStepKm; };
    if (depth == kMaxHalvings || (nearAntipode(pa) && nearAntipode(pb))) {
        pieces.push_back({pb});
        return;
    }
    const GeoPoint m = midway(a, b);
    const MapPoint pm = forward(m);
    follow(a, pa, m, pm, maxStepKm, depth + 1, pieces);
    follow(m, pm, b, pb, maxStepKm, depth + 1, pieces);
}

GeoPoint midway(GeoPoint a, GeoPoint b) {
    const auto unit = [](GeoPoint p, double v[3]) {
        const double lat = p.lat * kDegToRad, lon = p.lon * kDegToRad;
        v[0] = std::cos(lat) * std::cos(lon);
        v[1] = std::cos(lat) * std::sin(lon);
        v[2] = std::sin(lat);
    };
    double u[3], v[3];
    unit(a, u);
    unit(b, v);
    const double x = u[0] + v[0], y = u[1] + v[1], z = u[2] + v[2];
    // Opposite points have no one great circle between them.
    if (std::hypot(x, y, z) < 1e-12) return a;
    return {std::atan2(z, std::hypot(x, y)) / kDegToRad, std::atan2(y, x) / kDegToRad};
}

}  // namespace zentrav
