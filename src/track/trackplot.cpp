// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/trackplot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/error.h"
#include "core/text.h"
#include "geo/greatcircle.h"
#include "geo/locator.h"
#include "track/export.h"
#include "track/tripstats.h"

namespace zentrav {

namespace {

// Notation: lat, lon in degrees; x, y in pixels; k pixels per degree of latitude; cosLat the
// cosine of the mean latitude, which makes a degree of longitude k * cosLat pixels wide.

constexpr double kPi = 3.14159265358979323846;
constexpr double kSquareLonDeg = 2, kSquareLatDeg = 1;   // a locator square
constexpr double kFieldLonDeg = 20, kFieldLatDeg = 10;   // a locator field
constexpr double kMinExtentDeg = 0.002;                   // about 200 m: a trip that stays put
constexpr double kCaptionPx = 28;
constexpr double kMarginPx = 36;
constexpr double kBottomPx = 56;                          // room for the scale bar
constexpr double kThinPx = 0.75;                          // closer points add nothing visible
constexpr double kMinSquarePx = 12;                       // narrower squares: the grid of fields instead

const Colour kBackground{247, 246, 240};
const Colour kVisited{255, 224, 130, 0.4};
const Colour kGridLine{120, 132, 144, 0.7};
const Colour kGridText{96, 108, 120};
const Colour kPath{21, 101, 192};
const Colour kGap{21, 101, 192, 0.6};
const Colour kWhite{255, 255, 255};
const Colour kStart{46, 125, 50};
const Colour kEnd{198, 40, 40};
const Colour kMarker{239, 108, 0};
const Colour kInk{33, 33, 33};
const Colour kCaptionBand{255, 255, 255, 0.85};

struct Projection {
    double k = 1, cosLat = 1, latC = 0, lonC = 0, xC = 0, yC = 0;
    PointPx operator()(double lat, double lon) const { return {xC + (lon - lonC) * cosLat * k, yC - (lat - latC) * k}; }
    double lonAt(double x) const { return lonC + (x - xC) / (cosLat * k); }
    double latAt(double y) const { return latC - (y - yC) / k; }
};

Projection fit(double south, double north, double west, double east, double meanLat, const PlotOptions& o) {
    Projection p;
    p.cosLat = std::max(std::cos(meanLat * kPi / 180), 0.01);
    const double dLat = std::max(north - south, kMinExtentDeg);
    const double dLon = std::max(east - west, kMinExtentDeg / p.cosLat);
    const double left = kMarginPx, right = o.width - kMarginPx;
    const double top = kCaptionPx + kMarginPx, bottom = o.height - kBottomPx;
    p.k = std::min((right - left) / (dLon * p.cosLat), (bottom - top) / dLat);
    p.latC = (south + north) / 2;
    p.lonC = (west + east) / 2;
    p.xC = (left + right) / 2;
    p.yC = (top + bottom) / 2;
    return p;
}

std::string tenths(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// About the width of a text in the sans-serif face: enough to keep labels inside the picture.
double textWidthPx(const std::string& utf8, double size) {
    std::size_t chars = 0;
    for (const char c : utf8) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return static_cast<double>(chars) * size * 0.62;
}

TextShape label(PointPx at, std::string text, double size, const Colour& fill, TextAnchor anchor, bool bold) {
    return {.at = at, .text = std::move(text), .size = size, .bold = bold, .anchor = anchor, .fill = fill, .haloWidth = 2.5};
}

// The locator grid over the whole picture: the squares the trip visited shaded, the lines, and
// each square's locator in the top left corner of its visible part.
void drawGrid(Drawing& d, const Projection& p, const std::vector<std::string>& visited) {
    const double w = d.width, h = d.height;
    const bool squares = kSquareLonDeg * p.cosLat * p.k >= kMinSquarePx && kSquareLatDeg * p.k >= kMinSquarePx / 2;
    const double stepLon = squares ? kSquareLonDeg : kFieldLonDeg, stepLat = squares ? kSquareLatDeg : kFieldLatDeg;
    const std::size_t labelChars = squares ? 4 : 2;

    for (const std::string& loc : visited) {
        const double lon0 = (loc[0] - 'A') * kFieldLonDeg - 180 + (loc[2] - '0') * kSquareLonDeg;
        const double lat0 = (loc[1] - 'A') * kFieldLatDeg - 90 + (loc[3] - '0') * kSquareLatDeg;
        const PointPx sw = p(lat0, lon0), ne = p(lat0 + kSquareLatDeg, lon0 + kSquareLonDeg);
        d.shapes.push_back(RectShape{sw.x, ne.y, ne.x - sw.x, sw.y - ne.y, kVisited});
    }

    const double lonMin = std::max(p.lonAt(0), -180.0), lonMax = std::min(p.lonAt(w), 180.0);
    const double latMin = std::max(p.latAt(h), -90.0), latMax = std::min(p.latAt(kCaptionPx), 90.0);
    const double firstLon = std::floor((lonMin + 180) / stepLon) * stepLon - 180;
    const double firstLat = std::floor((latMin + 90) / stepLat) * stepLat - 90;
    for (double lon = firstLon + stepLon; lon < lonMax; lon += stepLon) {
        const double x = p(0, lon).x;
        d.shapes.push_back(PolylineShape{{{x, 0}, {x, h}}, kGridLine, 1});
    }
    for (double lat = firstLat + stepLat; lat < latMax; lat += stepLat) {
        const double y = p(lat, 0).y;
        d.shapes.push_back(PolylineShape{{{0, y}, {w, y}}, kGridLine, 1});
    }
    // Labels as large as the squares let them be, up to 16 px; too small to read: none.
    const double cellW = stepLon * p.cosLat * p.k, cellH = stepLat * p.k;
    const double size = std::min({16.0, cellW / (0.62 * static_cast<double>(labelChars) + 1), cellH / 2});
    if (size < 8) return;
    for (double lon = firstLon; lon < lonMax; lon += stepLon) {
        for (double lat = firstLat; lat < latMax; lat += stepLat) {
            const PointPx sw = p(lat, lon), ne = p(lat + stepLat, lon + stepLon);
            const double left = std::max(sw.x, 0.0), right = std::min(ne.x, w);
            const double top = std::max(ne.y, kCaptionPx), bottom = std::min(sw.y, h);
            const std::string name = CALLOC(lat + stepLat / 2, lon + stepLon / 2).substr(0, labelChars);
            if (right - left < textWidthPx(name, size) + 8 || bottom - top < size + 8) continue;
            d.shapes.push_back(label({left + 4, top + size + 3}, name, size, kGridText, TextAnchor::Start, true));
        }
    }
}

// The scale bar: a round length (1, 2 or 5 times a power of ten km) about a quarter of the width.
void drawScaleBar(Drawing& d, const Projection& p) {
    const double pxPerKm = p.k / stepKm(0, 0, 1, 0);
    const double target = d.width / 4.0 / pxPerKm;
    const double decade = std::pow(10, std::floor(std::log10(target)));
    double km = decade;
    for (const double f : {2.0, 5.0, 10.0})
        if (f * decade <= target) km = f * decade;
    const double length = km * pxPerKm, x0 = 20, y = d.height - 22.0;
    const std::vector<PointPx> bar = {{x0, y - 7}, {x0, y}, {x0 + length, y}, {x0 + length, y - 7}};
    d.shapes.push_back(PolylineShape{bar, kWhite, 5});
    d.shapes.push_back(PolylineShape{bar, kInk, 2});
    char text[32];
    std::snprintf(text, sizeof text, "%g km", km);
    d.shapes.push_back(label({x0 + length / 2, y - 10}, text, 13, kInk, TextAnchor::Middle, true));
}

// A marker's dot and its name beside it: on the right, or on the left where the right has no room.
void drawMarker(Drawing& d, PointPx at, const std::string& name) {
    constexpr double radius = 5, size = 13;
    d.shapes.push_back(CircleShape{at, radius, kMarker, kWhite, 2});
    if (name.empty()) return;
    const double width = textWidthPx(name, size);
    if (at.x + radius + 4 + width <= d.width) d.shapes.push_back(label({at.x + radius + 4, at.y + 4}, name, size, kInk, TextAnchor::Start, false));
    else d.shapes.push_back(label({at.x - radius - 4, at.y + 4}, name, size, kInk, TextAnchor::End, false));
}

// Start and end: a larger dot, its word under it (clear of a marker's name beside it).
void drawEnd(Drawing& d, PointPx at, const Colour& fill, const char* word) {
    constexpr double radius = 7;
    d.shapes.push_back(CircleShape{at, radius, fill, kWhite, 2});
    d.shapes.push_back(label({at.x, at.y + radius + 14}, word, 12, fill, TextAnchor::Middle, true));
}

// "gps: 84 points, 15.9 km, 2024-05-18 08:12:00 to 08:50:45 UTC" (the second date written only
// when it is another day).
std::string caption(const std::string& name, const TripStats& stats) {
    std::string text = name + ": " + std::to_string(stats.points()) + " points, " +
                       tenths(stats.distanceKm()) + " km";
    if (!stats.firstTime()) return text;
    std::string from = isoTime(*stats.firstTime()), to = isoTime(*stats.lastTime());
    from = from.substr(0, 10) + " " + from.substr(11, 8);
    to = to.substr(0, 10) == from.substr(0, 10) ? to.substr(11, 8) : to.substr(0, 10) + " " + to.substr(11, 8);
    return text + ", " + from + " to " + to + " UTC";
}

}  // namespace

Drawing plotTrack(TrackLog& log, const std::vector<Marker>& markers, const PlotOptions& o, PlotSummary& summary) {
    // First pass: the figures, the extent and the squares visited.
    TripStats stats;
    TrackPoint pt;
    log.seek(1);
    while (log.next(pt)) stats.add(pt);
    summary.points = stats.points();
    summary.leftOut = log.leftOut();
    summary.deleted = log.deleted();
    summary.unfit = log.unfit();
    if (stats.points() == 0 && markers.empty())
        throw RuntimeError(fromUtf8("No hay ninguna posición que dibujar"), "PLOT", 
                           std::vector<ErrorArgument>{{'C', log.path()}});
    double south = stats.south(), north = stats.north(), west = stats.west(), east = stats.east();
    double meanLat = stats.meanLat();
    if (stats.points() == 0) {
        south = north = markers.front().point.lat;
        west = east = markers.front().point.lon;
        meanLat = south;
    }
    for (const Marker& m : markers) {
        south = std::min(south, m.point.lat);
        north = std::max(north, m.point.lat);
        west = std::min(west, m.point.lon);
        east = std::max(east, m.point.lon);
    }
    const Projection p = fit(south, north, west, east, meanLat, o);

    Drawing d;
    d.width = o.width;
    d.height = o.height;
    d.shapes.push_back(RectShape{0, 0, static_cast<double>(o.width), static_cast<double>(o.height), kBackground});
    drawGrid(d, p, stats.squares());

    // Second pass: the path, a line a segment, thinned: a point is kept when it lies a pixel or
    // so from the last one kept, and the last point of a segment always is. A gap in the log is
    // drawn as a thin line: the trip went on, unrecorded.
    std::vector<PolylineShape> lines, gaps;
    std::vector<CircleShape> dots;  // segments of one point
    std::optional<PointPx> pending, start, end;
    const auto closeLine = [&] {
        if (lines.empty()) return;
        std::vector<PointPx>& line = lines.back().points;
        if (pending) line.push_back(*pending);
        pending.reset();
        if (line.size() > 1) return;
        dots.push_back(CircleShape{line.front(), 2.5, kPath, kPath, 0});
        lines.pop_back();
    };
    SegmentSplitter splitter(o.splitGapSeconds);
    log.seek(1);
    while (log.next(pt)) {
        const PointPx at = p(pt.lat, pt.lon);
        if (splitter.startsSegment(pt)) {
            closeLine();
            if (end) gaps.push_back(PolylineShape{{*end, at}, kGap, 1.5});
            lines.push_back(PolylineShape{{at}, kPath, 3});
        } else if (const PointPx& kept = lines.back().points.back(); std::hypot(at.x - kept.x, at.y - kept.y) >= kThinPx) {
            lines.back().points.push_back(at);
            pending.reset();
        } else {
            pending = at;
        }
        if (!start) start = at;
        end = at;
    }
    closeLine();
    for (PolylineShape& gap : gaps) d.shapes.push_back(std::move(gap));
    for (const PolylineShape& line : lines) d.shapes.push_back(PolylineShape{line.points, kWhite, 6});
    for (PolylineShape& line : lines) d.shapes.push_back(std::move(line));
    for (const CircleShape& dot : dots) d.shapes.push_back(dot);

    if (start) {
        drawEnd(d, *start, kStart, "start");
        drawEnd(d, *end, kEnd, "end");
    }
    for (const Marker& m : markers) drawMarker(d, p(m.point.lat, m.point.lon), m.name);
    drawScaleBar(d, p);
    d.shapes.push_back(RectShape{0, 0, static_cast<double>(o.width), kCaptionPx, kCaptionBand});
    TextShape title = label({10, 19}, caption(log.name(), stats), 14, kInk, TextAnchor::Start, false);
    title.haloWidth = 0;
    d.shapes.push_back(title);
    return d;
}

}  // namespace zentrav
