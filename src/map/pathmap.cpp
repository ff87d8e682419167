// SPDX-License-Identifier: GPL-3.0-or-later
#include "map/pathmap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "map/azimuthal.h"
#include "map/outlines.h"

namespace zentrav {

namespace {

const Colour kPaper{255, 255, 255};
const Colour kSea{226, 239, 248};
const Colour kRim{96, 108, 120};
const Colour kCoast{62, 96, 62};
const Colour kBorder{140, 128, 116, 0.8};
const Colour kGridLine{214, 140, 40, 0.5};
const Colour kGridText{168, 100, 20};
const Colour kRing{110, 122, 134, 0.7};
const Colour kRingText{80, 92, 104};
const Colour kPath{198, 40, 40};
const Colour kInk{33, 33, 33};
const Colour kWhite{255, 255, 255};
const Colour kClear{0, 0, 0, 0};

// The sizes below are those of a map of this many pixels, and grow and shrink with the map.
constexpr double kReferencePx = 800;
constexpr double kFontPx = 12;
constexpr double kSmallestFontPx = 8;
// Below this size the map keeps to the four cardinal points and leaves its corners bare.
constexpr int kCompactBelowPx = 400;
// An outline's step is drawn straight when it is at most this part of the radius on the map.
constexpr double kStepsPerRadius = 150;
constexpr double kFieldLonDeg = 20;
constexpr double kFieldLatDeg = 10;
constexpr double kGridSampleDeg = 2;  // meridians and parallels are lines through points this far apart
// A field's name is written only inside this part of the radius, where the fields are not yet
// squeezed against the rim.
constexpr double kFieldNamesWithin = 0.75;
constexpr double kFullTurnDeg = 360;
constexpr double kDegToRad = std::numbers::pi / 180;
// A rough width of a character of the sans-serif face, as a part of its size, to keep labels in
// the picture.
constexpr double kCharWidth = 0.58;

// Where the disc lies in the picture and how large things are drawn.
struct Frame {
    double cx = 0, cy = 0;   // the centre, pixels
    double radius = 0;       // the rim, pixels
    double pxPerKm = 0;
    double scale = 1;        // the map's size over kReferencePx
    double font = kFontPx;
    int size = 0;
    bool compact = false;

    PointPx at(MapPoint p) const { return {cx + p.x * pxPerKm, cy - p.y * pxPerKm}; }
    PointPx atBearing(double bearingDeg, double r) const {
        return {cx + r * std::sin(bearingDeg * kDegToRad), cy - r * std::cos(bearingDeg * kDegToRad)};
    }
};

TextShape label(PointPx at, std::string text, double size, const Colour& fill, TextAnchor anchor, std::string role,
                bool bold = false) {
    return {.at = at,
            .text = std::move(text),
            .size = size,
            .bold = bold,
            .anchor = anchor,
            .fill = fill,
            .haloWidth = size / 5,
            .role = std::move(role)};
}

std::string whole(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

// A bearing in whole degrees within [0, 360): one that rounds to 360 is 0.
std::string bearingText(double deg) {
    const std::string t = whole(deg);
    return (t == "360" ? "0" : t) + "\u00b0";
}

std::string positionText(GeoPoint p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f\u00b0 %c, %.2f\u00b0 %c", std::fabs(p.lat), p.lat < 0 ? 'S' : 'N',
                  std::fabs(p.lon), p.lon < 0 ? 'W' : 'E');
    return buf;
}

// Points closer than this to the last one drawn add nothing a painter shows (the crude outlines
// have a point every 25 km or so, half a pixel on a map of 800): they are left out, which halves
// the SVG and the painting.
constexpr double kFinestStepPx = 0.6;

void addLines(Drawing& d, const Frame& f, const std::vector<std::vector<MapPoint>>& pieces, const Colour& stroke,
              double width, const char* role) {
    for (const std::vector<MapPoint>& piece : pieces) {
        PolylineShape line{{}, stroke, width, role};
        line.points.reserve(piece.size());
        for (std::size_t i = 0; i < piece.size(); ++i) {
            const PointPx p = f.at(piece[i]);
            const bool last = i + 1 == piece.size();
            if (!line.points.empty() && !last &&
                std::hypot(p.x - line.points.back().x, p.y - line.points.back().y) < kFinestStepPx)
                continue;
            line.points.push_back(p);
        }
        d.shapes.push_back(std::move(line));
    }
}

void drawOutlines(Drawing& d, const Frame& f, const AzimuthalMap& map) {
    const double maxStepKm = map.rimKm() / kStepsPerRadius;
    const std::vector<Outline> outlines = worldOutlines();
    // Borders first: the coastlines are drawn over their ends.
    for (const OutlineKind kind : {OutlineKind::Border, OutlineKind::Coast})
        for (const Outline& o : outlines) {
            if (o.kind != kind) continue;
            const bool coast = kind == OutlineKind::Coast;
            addLines(d, f, map.projectLine(o.points, maxStepKm), coast ? kCoast : kBorder,
                     (coast ? 0.9 : 0.6) * std::max(f.scale, 0.6), coast ? "coast" : "border");
        }
}

// The Maidenhead fields: meridians every 20 degrees, parallels every 10, and each field's two
// letters where it is large enough on the map to hold them.
void drawGrid(Drawing& d, const Frame& f, const AzimuthalMap& map) {
    const double maxStepKm = map.rimKm() / kStepsPerRadius;
    const double width = 0.7 * std::max(f.scale, 0.6);
    for (double lon = -180; lon < 180; lon += kFieldLonDeg) {
        std::vector<GeoPoint> meridian;
        for (double lat = -90; lat <= 90; lat += kGridSampleDeg) meridian.push_back({lat, lon});
        addLines(d, f, map.projectLine(meridian, maxStepKm), kGridLine, width, "grid");
    }
    for (double lat = -90 + kFieldLatDeg; lat < 90; lat += kFieldLatDeg) {
        std::vector<GeoPoint> parallel;
        for (double lon = -180; lon <= 180; lon += kGridSampleDeg) parallel.push_back({lat, lon});
        addLines(d, f, map.projectLine(parallel, maxStepKm), kGridLine, width, "grid");
    }
    const double size = f.font * 0.9;
    for (int i = 0; i < 18; ++i)
        for (int j = 0; j < 18; ++j) {
            const GeoPoint centre{-90 + kFieldLatDeg * (j + 0.5), -180 + kFieldLonDeg * (i + 0.5)};
            double km = 0;
            const PointPx at = f.at(map.forward(centre, &km));
            if (km > kFieldNamesWithin * map.rimKm()) continue;
            // The field's middle from its west to its east edge and from its south to its north
            // edge, measured on the map: the name needs room for two letters.
            const PointPx w = f.at(map.forward({centre.lat, centre.lon - kFieldLonDeg / 2}));
            const PointPx e = f.at(map.forward({centre.lat, centre.lon + kFieldLonDeg / 2}));
            const PointPx s = f.at(map.forward({centre.lat - kFieldLatDeg / 2, centre.lon}));
            const PointPx n = f.at(map.forward({centre.lat + kFieldLatDeg / 2, centre.lon}));
            if (std::hypot(e.x - w.x, e.y - w.y) < 2.2 * size || std::hypot(n.x - s.x, n.y - s.y) < 1.4 * size) continue;
            const std::string name{static_cast<char>('A' + i), static_cast<char>('A' + j)};
            TextShape t = label({at.x, at.y + size / 3}, name, size, kGridText, TextAnchor::Middle, "grid-label");
            t.haloWidth = 0;
            d.shapes.emplace_back(std::move(t));
        }
}

// The bearing among the four diagonals farthest from every path, for the rings' labels.
double clearBearing(const std::vector<double>& pathBearings) {
    double best = 135, bestGap = -1;
    for (const double candidate : {135.0, 225.0, 45.0, 315.0}) {
        double gap = kFullTurnDeg;
        for (const double b : pathBearings) {
            const double diff = std::fabs(std::remainder(candidate - b, kFullTurnDeg));
            gap = std::min(gap, diff);
        }
        if (gap > bestGap + 1e-9) {
            best = candidate;
            bestGap = gap;
        }
    }
    return best;
}

void drawRings(Drawing& d, const Frame& f, const AzimuthalMap& map, double labelBearing) {
    for (double km = kRingStepKm; km <= map.rimKm(); km += kRingStepKm) {
        const double r = km * f.pxPerKm;
        d.shapes.push_back(CircleShape{{f.cx, f.cy}, r, kClear, kRing, 0.8 * std::max(f.scale, 0.6), "ring"});
        const std::string text = whole(km) + (f.compact ? "" : " km");
        const PointPx at = f.atBearing(labelBearing, r);
        d.shapes.push_back(label({at.x, at.y + f.font / 3}, text, f.font * 0.85, kRingText, TextAnchor::Middle, "ring-label"));
    }
}

void drawCompass(Drawing& d, const Frame& f) {
    static const char* const kPoints[] = {"N", "NE", "E", "SE", "S", "SO", "O", "NO"};
    const double tick = 4 * std::max(f.scale, 0.6);
    for (int deg = 0; deg < 360; deg += 10) {
        const double length = deg % 45 == 0 ? 2 * tick : tick;
        PolylineShape line{{f.atBearing(deg, f.radius), f.atBearing(deg, f.radius + length)}, kRim,
                           std::max(f.scale, 0.6), "compass"};
        d.shapes.emplace_back(std::move(line));
    }
    for (int k = 0; k < 8; ++k) {
        if (f.compact && k % 2) continue;
        const PointPx at = f.atBearing(45.0 * k, f.radius + 2 * tick + f.font * 0.9);
        TextShape t = label({at.x, at.y + f.font * 0.36}, kPoints[k], f.font, kInk, TextAnchor::Middle, "compass-label", true);
        t.haloWidth = 0;
        d.shapes.push_back(std::move(t));
    }
}

// A target's label beside its dot, turned toward the inside of the picture; when it fits on
// neither side (a long label on a small map), on the roomier side, moved in so that none of it is
// cut off.
TextShape targetLabel(const Frame& f, PointPx at, std::string text) {
    constexpr double kBoldWidening = 1.1;  // bold letters are wider than the face's rough width
    const double gap = 5 * std::max(f.scale, 0.6);
    const double width = kCharWidth * kBoldWidening * f.font * static_cast<double>(text.size());
    const bool fitsRight = at.x + gap + width <= f.size;
    const bool fitsLeft = at.x - gap - width >= 0;
    const bool right = fitsRight && fitsLeft ? at.x >= f.cx : fitsRight || (!fitsLeft && f.size - at.x > at.x);
    const double y = at.y - gap < f.font ? at.y + gap + f.font : at.y - gap;
    const double x = right ? std::max(0.0, std::min(at.x + gap, f.size - width)) : std::min(f.size + 0.0, std::max(at.x - gap, width));
    return label({x, y}, std::move(text), f.font, kPath, right ? TextAnchor::Start : TextAnchor::End, "path-label", true);
}

}  // namespace

Drawing drawPathMap(const MapPlace& centre, const std::vector<MapPlace>& targets, const PathMapOptions& options) {
    const int size = std::clamp(options.size, kSmallestMapPx, kLargestMapPx);
    const AzimuthalMap map(centre.position);
    Frame f;
    f.size = size;
    f.scale = size / kReferencePx;
    f.compact = size < kCompactBelowPx;
    f.font = std::max(kSmallestFontPx, kFontPx * f.scale);
    f.cx = f.cy = size / 2.0;
    // Room outside the rim for the ticks and the compass points.
    f.radius = size / 2.0 - 8 * std::max(f.scale, 0.6) - 1.8 * f.font;
    f.pxPerKm = f.radius / map.rimKm();

    Drawing d;
    d.width = d.height = size;
    d.shapes.push_back(RectShape{0, 0, static_cast<double>(size), static_cast<double>(size), kPaper});
    d.shapes.push_back(CircleShape{{f.cx, f.cy}, f.radius, kSea, kRim, 1.2 * std::max(f.scale, 0.6), "sea"});
    if (options.grid) drawGrid(d, f, map);
    drawOutlines(d, f, map);

    struct Path {
        PointPx end;
        double km, bearing;
        std::string name;
    };
    std::vector<Path> paths;
    std::vector<double> bearings;
    for (const MapPlace& t : targets) {
        Path p;
        p.end = f.at(map.forward(t.position, &p.km, &p.bearing));
        p.name = t.name;
        bearings.push_back(p.bearing);
        paths.push_back(std::move(p));
    }
    drawRings(d, f, map, clearBearing(bearings));
    drawCompass(d, f);

    const double pathWidth = 2.2 * std::max(f.scale, 0.6);
    for (const Path& p : paths) {
        d.shapes.push_back(PolylineShape{{{f.cx, f.cy}, p.end}, kPath, pathWidth, "path"});
        d.shapes.push_back(CircleShape{p.end, 2 * pathWidth, kPath, kWhite, pathWidth / 2, "target"});
    }
    for (const Path& p : paths)
        d.shapes.push_back(targetLabel(f, p.end, p.name + ": " + whole(p.km) + " km, " + bearingText(p.bearing)));
    d.shapes.push_back(CircleShape{{f.cx, f.cy}, 2 * pathWidth, kInk, kWhite, pathWidth / 2, "centre"});

    // The station in the top left corner: its name, and where it is.
    const double margin = 6 * std::max(f.scale, 0.6);
    d.shapes.push_back(label({margin, margin + f.font}, centre.name, f.font * 1.15, kInk, TextAnchor::Start, "centre-label", true));
    if (!f.compact) {
        d.shapes.push_back(label({margin, margin + 2.3 * f.font}, positionText(centre.position), f.font * 0.85, kInk,
                                 TextAnchor::Start, "centre-position"));
        d.shapes.push_back(label({margin, size - margin}, "Equidistante azimutal, WGS84", f.font * 0.8, kRingText,
                                 TextAnchor::Start, "projection"));
    }
    return d;
}

}  // namespace zentrav
