// SPDX-License-Identifier: GPL-3.0-or-later
// zentrav-cli plot -o FILE.png: the Qt painter module draws the same shapes as the SVG; the PNG is
// read back with Qt and its pixels are where the drawing puts them.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "support/process.h"
#include "support/tempdir.h"
#include "track/logtable.h"
#include "track/trackplot.h"

namespace zentrav {
namespace {

// Near the colour in each channel (antialiasing may blend an edge, never a centre).
bool near(QRgb pixel, const Colour& c, int tolerance = 12) {
    return std::abs(qRed(pixel) - c.r) <= tolerance && std::abs(qGreen(pixel) - c.g) <= tolerance &&
           std::abs(qBlue(pixel) - c.b) <= tolerance;
}

TEST(TrackPng, PixelsWhereTheDrawingPutsThem) {
    test::TempDir dir;
    std::vector<std::string> records;
    for (int i = 0; i <= 30; ++i) {
        char lat[32], lon[32], time[16];
        std::snprintf(lat, sizeof lat, "%.6f", 39.90 + i * 0.005);
        std::snprintf(lon, sizeof lon, "%.6f", -0.20 + i * 0.0095);
        std::snprintf(time, sizeof time, "08:%02d:00", i);
        records.push_back(test::gpsRecord("20240518", time, lat, lon));
    }
    test::writeTable(dir.file("gps.dbf"), test::gpsFields(), records);

    TrackLog log(dir.file("gps.dbf"));
    PlotSummary summary;
    const Drawing d = plotTrack(log, {}, PlotOptions{}, summary);
    std::vector<CircleShape> ends;
    std::vector<PointPx> path;
    for (const Shape& s : d.shapes) {
        if (const auto* c = std::get_if<CircleShape>(&s)) ends.push_back(*c);
        if (const auto* l = std::get_if<PolylineShape>(&s); l && l->width == 3) path = l->points;
    }
    ASSERT_EQ(ends.size(), 2u);
    ASSERT_GT(path.size(), 20u);

    const test::ProcessResult r =
        test::run(test::builtProgram("zentrav-cli"), {"plot", "-o", dir.file("trip.png"), dir.file("gps.dbf")});
    ASSERT_EQ(r.status, 0) << r.err;
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(dir.file("trip.png"))));
    ASSERT_EQ(image.size(), QSize(d.width, d.height));
    const auto at = [&](const PointPx& p) { return image.pixel(static_cast<int>(p.x), static_cast<int>(p.y)); };
    EXPECT_TRUE(near(at(ends[0].centre), ends[0].fill)) << "start " << QColor(at(ends[0].centre)).name().toStdString();
    EXPECT_TRUE(near(at(ends[1].centre), ends[1].fill)) << "end " << QColor(at(ends[1].centre)).name().toStdString();
    for (const std::size_t i : {path.size() / 3, path.size() / 2, 2 * path.size() / 3})
        EXPECT_TRUE(near(at(path[i]), Colour{21, 101, 192})) << "path point " << i << " "
                                                             << QColor(at(path[i])).name().toStdString();
    // The caption's text is drawn: dark pixels in its band.
    int ink = 0;
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < d.width; ++x) ink += qGray(image.pixel(x, y)) < 80;
    EXPECT_GT(ink, 200);
}

}  // namespace
}  // namespace zentrav
