// SPDX-License-Identifier: GPL-3.0-or-later
// The world's outlines: the resource compiled in decodes to GSHHG's coastlines and borders where
// the places are, a damaged resource is refused, and the file kept in the project is what
// tools/world-outlines makes from the Debian dataset.
#include "map/outlines.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/error.h"
#include "support/process.h"
#include "support/tempdir.h"

namespace zentrav {
namespace {

// The distance in km between two positions on a sphere of 6371 km: enough to tell near from far.
double km(GeoPoint a, GeoPoint b) {
    constexpr double kRad = 3.14159265358979323846 / 180;
    const double c = std::sin(a.lat * kRad) * std::sin(b.lat * kRad) +
                     std::cos(a.lat * kRad) * std::cos(b.lat * kRad) * std::cos((a.lon - b.lon) * kRad);
    return 6371 * std::acos(std::clamp(c, -1.0, 1.0));
}

double nearest(const std::vector<Outline>& world, OutlineKind kind, GeoPoint place) {
    double best = 1e9;
    for (const Outline& o : world)
        if (o.kind == kind)
            for (const GeoPoint& p : o.points) best = std::min(best, km(p, place));
    return best;
}

TEST(WorldOutlines, CoastsAndBordersWhereThePlacesAre) {
    const std::vector<Outline> world = worldOutlines();
    std::size_t coasts = 0, borders = 0;
    for (const Outline& o : world) (o.kind == OutlineKind::Coast ? coasts : borders)++;
    EXPECT_EQ(coasts, 1804u);
    EXPECT_EQ(borders, 395u);
    const struct {
        const char* name;
        OutlineKind kind;
        GeoPoint place;
        double withinKm;   // a line of this kind passes this close
        double beyondKm;   // and none closer than this (0: no such check)
    } cases[] = {
        {"Cabo da Roca, on the coast", OutlineKind::Coast, {38.78, -9.50}, 30, 0},
        {"Cape of Good Hope", OutlineKind::Coast, {-34.36, 18.47}, 30, 0},
        {"Cape Horn (an island's tip, rounded off at this resolution)", OutlineKind::Coast, {-55.98, -67.27}, 60, 0},
        {"the middle of the Sahara, far from any shore", OutlineKind::Coast, {23, 10}, 1e9, 500},
        {"Irun, on the French border", OutlineKind::Border, {43.34, -1.79}, 30, 0},
        {"the middle of the Atlantic, no border", OutlineKind::Border, {30, -40}, 1e9, 1000},
    };
    for (const auto& c : cases) {
        const double d = nearest(world, c.kind, c.place);
        EXPECT_LE(d, c.withinKm) << c.name;
        EXPECT_GE(d, c.beyondKm) << c.name;
    }
}

TEST(WorldOutlines, ADamagedResourceIsRefused) {
    using namespace std::string_literals;
    // "ZWO1", one line: a coast (0) of two points, longitude 1.00 and latitude 2.00 (zigzag 200 and
    // 400), then 0.01 further east.
    const std::string good = "ZWO1"s + "\x01"s + "\x00\x02"s + "\xc8\x01\x90\x03"s + "\x02\x00"s;
    ASSERT_EQ(decodeOutlines(good).size(), 1u);
    EXPECT_EQ(decodeOutlines(good)[0].points[1].lon, 1.01);
    EXPECT_EQ(decodeOutlines(good)[0].points[1].lat, 2.0);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"another mark", "ZWO2" + good.substr(4)},
        {"cut short", good.substr(0, good.size() - 1)},
        {"a byte left over", good + "\x00"s},
        {"a line of one point", std::string("ZWO1\x01\x00\x01\x00\x00", 9)},
        {"an unknown kind", std::string("ZWO1\x01\x02\x02\x00\x00\x00\x00", 11)},
        {"a latitude beyond the pole", std::string("ZWO1\x01\x00\x02\x00\xa2\x8d\x01\x00\x00", 12)},
        {"a number that never ends", std::string("ZWO1") + std::string(20, '\xff')},
        {"more lines than bytes", std::string("ZWO1\xff\xff\x03\x00", 8)},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(decodeOutlines(c.bytes), RuntimeError) << c.name;
    }
}

// The resource kept in the project is exactly what the script makes from GSHHG through GMT.
TEST(WorldOutlines, TheResourceIsMadeAgainByTheScript) {
    test::TempDir dir;
    const std::string made = dir.file("outlines.bin");
    const test::ProcessResult r =
        test::run("/usr/bin/python3", {std::string(ZENTRAV_SOURCE_DIR) + "/tools/world-outlines", made}, {}, {}, 120000);
    ASSERT_TRUE(r.exited);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1804 coastlines, 395 borders, 14408 points, 45541 bytes"), std::string::npos) << r.out;
    EXPECT_EQ(test::readFile(made), test::readFile(std::string(ZENTRAV_SOURCE_DIR) + "/resources/world/outlines.bin"));
}

}  // namespace
}  // namespace zentrav
