// SPDX-License-Identifier: GPL-3.0-or-later
// The map as a picture: zentrav-cli map -o FILE.png through the Qt painter module, read back with
// Qt, its pixels where the drawing puts them; and the distance screen's map panel, which paints the
// same drawing on the pocket screen, pixel for pixel the picture the command writes.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPixmap>

#include <cmath>

#include "kit/dialog.h"
#include "map/pathmap.h"
#include "screens/mapa.h"
#include "support/process.h"
#include "support/tempdir.h"

namespace zentrav {
namespace {

bool near(QRgb pixel, const Colour& c, int tolerance = 16) {
    return std::abs(qRed(pixel) - c.r) <= tolerance && std::abs(qGreen(pixel) - c.g) <= tolerance &&
           std::abs(qBlue(pixel) - c.b) <= tolerance;
}

template <class S>
std::vector<S> shapes(const Drawing& d, const std::string& role) {
    std::vector<S> out;
    for (const Shape& s : d.shapes)
        if (const auto* x = std::get_if<S>(&s); x && x->role == role) out.push_back(*x);
    return out;
}

QImage commandPicture(const test::TempDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"map"};
    all.insert(all.end(), args.begin(), args.end());
    all.insert(all.end(), {"-o", dir.file("map.png")});
    const test::ProcessResult r = test::run(test::builtProgram("zentrav-cli"), all);
    EXPECT_EQ(r.status, 0) << r.err;
    QImage image;
    EXPECT_TRUE(image.load(QString::fromStdString(dir.file("map.png"))));
    return image.convertToFormat(QImage::Format_RGB32);
}

TEST(MapPng, PixelsWhereTheDrawingPutsThem) {
    test::TempDir dir;
    const QImage image = commandPicture(dir, {"JM19", "PM95", "--size", "600"});
    const Drawing d = drawPathMap(*locatorPlace("JM19"), {*locatorPlace("PM95")}, {600, false});
    ASSERT_EQ(image.size(), QSize(600, 600));
    const auto at = [&](double x, double y) { return image.pixel(static_cast<int>(x), static_cast<int>(y)); };
    const CircleShape centre = shapes<CircleShape>(d, "centre").at(0);
    const CircleShape target = shapes<CircleShape>(d, "target").at(0);
    const PolylineShape path = shapes<PolylineShape>(d, "path").at(0);
    const CircleShape sea = shapes<CircleShape>(d, "sea").at(0);
    EXPECT_TRUE(near(at(centre.centre.x, centre.centre.y), centre.fill)) << "the station's dot";
    EXPECT_TRUE(near(at(target.centre.x, target.centre.y), target.fill)) << "the target's dot";
    for (const double t : {0.3, 0.5, 0.7}) {
        const PointPx p{path.points[0].x + t * (path.points[1].x - path.points[0].x),
                        path.points[0].y + t * (path.points[1].y - path.points[0].y)};
        // A line of 1.65 pixels covers some pixel next to its centre line whole.
        bool covered = false;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) covered = covered || near(at(p.x + dx, p.y + dy), path.stroke);
        EXPECT_TRUE(covered) << "the path at " << t << ": " << QColor(at(p.x, p.y)).name().toStdString();
    }
    EXPECT_TRUE(near(at(2, 200), Colour{255, 255, 255})) << "paper outside the earth: " << QColor(at(2, 200)).name().toStdString();
    // The sea fills the disc: most pixels on a circle inside it are the sea's colour, the rest the
    // outlines and rings drawn over it.
    int seaPixels = 0, coastPixels = 0;
    for (int deg = 0; deg < 360; ++deg) {
        const QRgb p = at(sea.centre.x + 0.9 * sea.radius * std::sin(deg * M_PI / 180),
                          sea.centre.y - 0.9 * sea.radius * std::cos(deg * M_PI / 180));
        seaPixels += near(p, sea.fill, 6);
    }
    for (const PolylineShape& coast : shapes<PolylineShape>(d, "coast"))
        for (const PointPx& p : coast.points) coastPixels += near(at(p.x, p.y), coast.stroke, 60);
    EXPECT_GT(seaPixels, 250);
    EXPECT_GT(coastPixels, 2000) << "the coastlines are painted where they run";
}

TEST(MapPng, ThePanelShowsThePictureTheCommandWrites) {
    test::TempDir dir;
    const QImage written = commandPicture(dir, {"JM19", "PM95", "--size", "238"});
    const std::unique_ptr<Dialog> box = mapBox(*locatorPlace("JM19"), {*locatorPlace("PM95")});
    auto* view = box->findChild<DrawingView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->size(), QSize(238, 238));
    const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), written.size());
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = written.pixel(x, y);
            differing += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 6;
        }
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace zentrav
