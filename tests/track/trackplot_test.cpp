// SPDX-License-Identifier: GPL-3.0-or-later
// The picture of a trip as shapes: the projection's aspect, the scale bar against the projection,
// the locator grid and the visited squares, segments and thinning, and the SVG written from it.
#include "track/trackplot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/tempdir.h"
#include "track/logtable.h"

namespace zentrav {
namespace {

struct Fix {
    double lat, lon;
    int second;  // after 08:00:00
};

std::string hms(int second) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", 8 + second / 3600, second / 60 % 60, second % 60);
    return buf;
}

std::string degrees(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    return buf;
}

// A log of these fixes, drawn with these markers.
Drawing plot(const std::vector<Fix>& fixes, const std::vector<Marker>& markers = {}, PlotSummary* summary = nullptr) {
    test::TempDir dir;
    std::vector<std::string> records;
    for (const Fix& f : fixes) records.push_back(test::gpsRecord("20240518", hms(f.second), degrees(f.lat), degrees(f.lon)));
    test::writeTable(dir.file("gps.dbf"), test::gpsFields(), records);
    TrackLog log(dir.file("gps.dbf"));
    PlotSummary s;
    return plotTrack(log, markers, PlotOptions{}, summary ? *summary : s);
}

template <class T>
std::vector<T> shapes(const Drawing& d) {
    std::vector<T> out;
    for (const Shape& s : d.shapes)
        if (const T* t = std::get_if<T>(&s)) out.push_back(*t);
    return out;
}

bool sameColour(const Colour& a, const Colour& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.alpha == b.alpha; }

// The path's lines: the polylines in the path's colour (drawn last of the lines, over a white casing).
std::vector<PolylineShape> pathLines(const Drawing& d) {
    std::vector<PolylineShape> out;
    for (const PolylineShape& l : shapes<PolylineShape>(d))
        if (l.width == 3) out.push_back(l);
    return out;
}

std::vector<std::string> texts(const Drawing& d) {
    std::vector<std::string> out;
    for (const TextShape& t : shapes<TextShape>(d)) out.push_back(t.text);
    return out;
}

bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// A box of 1 degree of latitude by 2 of longitude at 60 degrees north is nearly square on the
// ground: drawn, its width over its height is 2 cos(mean latitude).
TEST(TrackPlot, AspectCorrectedAtTheMeanLatitude) {
    const Drawing d = plot({{60, 0, 0}, {61, 0, 60}, {61, 2, 120}, {60, 2, 180}});
    const std::vector<PolylineShape> lines = pathLines(d);
    ASSERT_EQ(lines.size(), 1u);
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (const PointPx& p : lines[0].points) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    const double meanLat = 60.5;
    EXPECT_NEAR((right - left) / (bottom - top), 2 * std::cos(meanLat * std::acos(-1.0) / 180), 1e-9);
    EXPECT_LE(right, d.width);
    EXPECT_GE(left, 0);
    EXPECT_GT(top, 28) << "below the caption";
    EXPECT_LT(bottom, d.height - 40) << "above the scale bar";
    EXPECT_GT(right - left, d.width * 0.4) << "scaled to fit";

    // The scale bar: a round number of km, as long as that many km of the drawn meridian (1 degree,
    // 111.12 km).
    const TextShape* bar = nullptr;
    for (const Shape& s : d.shapes)
        if (const auto* t = std::get_if<TextShape>(&s); t && t->text.find(" km") != std::string::npos &&
                                                        t->text.find("points") == std::string::npos)
            bar = t;
    ASSERT_NE(bar, nullptr);
    const double km = std::stod(bar->text);
    const double mantissa = km / std::pow(10, std::floor(std::log10(km)));
    EXPECT_TRUE(mantissa == 1 || mantissa == 2 || mantissa == 5) << bar->text;
    std::optional<double> length;
    for (const PolylineShape& l : shapes<PolylineShape>(d))
        if (l.points.size() == 4 && l.width == 2) length = l.points[2].x - l.points[1].x;
    ASSERT_TRUE(length);
    EXPECT_NEAR(*length, km * (bottom - top) / 111.12, 1e-6);
    EXPECT_LE(*length, d.width / 4.0 + 1e-9);
    EXPECT_GT(*length, d.width / 10.0);
}

// A trip through the corner of four squares: each labelled, the three it visited shaded, in the
// order of the visit.
TEST(TrackPlot, LocatorGridAndVisitedSquares) {
    const Drawing d = plot({{39.90, -0.20, 0}, {39.99, -0.05, 60}, {40.02, -0.01, 120}, {40.05, 0.08, 180}});
    const std::vector<std::string> labels = texts(d);
    for (const char* square : {"IM99", "IN90", "JN00", "JM09"}) EXPECT_TRUE(has(labels, square)) << square;
    std::vector<RectShape> visited;
    for (const RectShape& r : shapes<RectShape>(d))
        if (sameColour(r.fill, Colour{255, 224, 130, 0.4})) visited.push_back(r);
    ASSERT_EQ(visited.size(), 3u);
    const std::vector<PointPx> path = pathLines(d).at(0).points;
    const auto inside = [](const RectShape& r, const PointPx& p) {
        return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
    };
    EXPECT_TRUE(inside(visited[0], path.front())) << "IM99";
    EXPECT_TRUE(inside(visited[1], path[2])) << "IN90";
    EXPECT_TRUE(inside(visited[2], path.back())) << "JN00";
    EXPECT_FALSE(inside(visited[2], path.front()));
    // The squares' lines meet at 40 N, 0 E.
    const RectShape& im99 = visited[0];
    EXPECT_NEAR(im99.x + im99.width, visited[2].x, 1e-9);
    EXPECT_NEAR(im99.y, visited[2].y + visited[2].height, 1e-9);
    EXPECT_NEAR(im99.width / im99.height, 2 * std::cos(39.99 * std::acos(-1.0) / 180), 0.01);
}

// Squares too small to draw give way to the fields of 20 by 10 degrees: Lisbon, Moscow, Vladivostok.
TEST(TrackPlot, FieldsForATripAcrossAContinent) {
    const std::vector<std::string> labels = texts(plot({{38.7, -9.1, 0}, {55.7, 37.6, 3600}, {43.1, 131.9, 7200}}));
    for (const char* field : {"IM", "KO", "PN"}) EXPECT_TRUE(has(labels, field)) << field;
    EXPECT_FALSE(std::any_of(labels.begin(), labels.end(), [](const std::string& t) {
        return t.size() == 4 && t[2] >= '0' && t[2] <= '9';
    })) << "no square labels";
}

TEST(TrackPlot, SegmentsAndThinning) {
    std::vector<Fix> fixes;
    // 5000 fixes a second apart along a parallel, 0.5 m each, then a gap of ten minutes and more.
    for (int i = 0; i < 5000; ++i) fixes.push_back({39.5, 2.5 + i * 6e-6, i});
    for (int i = 0; i < 100; ++i) fixes.push_back({39.52, 2.53 - i * 1e-4, 6000 + i});
    PlotSummary summary;
    const Drawing d = plot(fixes, {}, &summary);
    EXPECT_EQ(summary.points, fixes.size());
    const std::vector<PolylineShape> lines = pathLines(d);
    ASSERT_EQ(lines.size(), 2u);
    std::vector<PolylineShape> gaps;
    for (const PolylineShape& l : shapes<PolylineShape>(d))
        if (l.width == 1.5) gaps.push_back(l);
    ASSERT_EQ(gaps.size(), 1u) << "the gap: a thin line from one segment to the next";
    EXPECT_DOUBLE_EQ(gaps[0].points.front().x, lines[0].points.back().x);
    EXPECT_DOUBLE_EQ(gaps[0].points.back().x, lines[1].points.front().x);
    EXPECT_LT(lines[0].points.size(), 1200u) << "about a point a pixel";
    EXPECT_GT(lines[0].points.size(), 100u);
    for (std::size_t i = 1; i + 1 < lines[0].points.size(); ++i) {
        const PointPx& a = lines[0].points[i - 1];
        const PointPx& b = lines[0].points[i];
        EXPECT_GE(std::hypot(b.x - a.x, b.y - a.y), 0.75) << "point " << i;
    }
    // Start and end where the first and last fixes are, and the lines end there too.
    const std::vector<CircleShape> dots = shapes<CircleShape>(d);
    ASSERT_EQ(dots.size(), 2u);
    EXPECT_DOUBLE_EQ(dots[0].centre.x, lines[0].points.front().x);
    EXPECT_DOUBLE_EQ(dots[1].centre.x, lines[1].points.back().x);
    EXPECT_DOUBLE_EQ(dots[1].centre.y, lines[1].points.back().y);
}

TEST(TrackPlot, OnePointAndMarkersOnly) {
    const Drawing one = plot({{39.4375, 2.79, 0}});
    EXPECT_TRUE(pathLines(one).empty());
    const std::vector<CircleShape> dots = shapes<CircleShape>(one);
    ASSERT_EQ(dots.size(), 3u) << "the point as a dot, start and end";
    EXPECT_DOUBLE_EQ(dots[0].centre.x, dots[1].centre.x);
    EXPECT_DOUBLE_EQ(dots[0].centre.y, dots[2].centre.y);
    EXPECT_NEAR(dots[0].centre.x, one.width / 2.0, 1e-9) << "centred";
    EXPECT_TRUE(has(texts(one), "JM19"));

    Marker m;
    m.point.lat = 39.4375;
    m.point.lon = 2.79;
    m.name = "Fuente <del> \"Gat\" & co";
    const Drawing markers = plot({}, {m});
    EXPECT_TRUE(pathLines(markers).empty());
    EXPECT_TRUE(has(texts(markers), m.name));
    const std::string svg = svgOf(markers);
    EXPECT_NE(svg.find(">Fuente &lt;del&gt; &quot;Gat&quot; &amp; co</text>"), std::string::npos) << svg;
    EXPECT_EQ(svg.rfind("</svg>\n"), svg.size() - 7);
}

}  // namespace
}  // namespace zentrav
