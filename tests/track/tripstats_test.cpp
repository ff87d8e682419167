// The figures of a trip: along a meridian every step of 0.01 degrees is 1.1112 km on the sphere of
// the distance calculator (a minute of arc is 1.852 km), so the sums are known exactly.
#include "track/tripstats.h"

#include <gtest/gtest.h>

namespace zentrav {
namespace {

TrackPoint at(double lat, double lon, std::optional<std::int64_t> time, std::optional<double> speedKmh = {}) {
    TrackPoint p;
    p.lat = lat;
    p.lon = lon;
    p.time = time;
    p.speedKmh = speedKmh;
    return p;
}

constexpr std::int64_t k0800 = 1716019200;  // 2024-05-18T08:00:00Z

TEST(TripStats, AShortTripOverASquareBoundary) {
    TripStats stats;
    stats.add(at(39.99, -0.01, k0800, 40.0));
    stats.add(at(40.00, -0.01, k0800 + 60, 55.5));
    stats.add(at(40.01, -0.01, k0800 + 120));
    stats.add(at(40.00, -0.01, k0800 - 120, 31.0));  // a log extended by an earlier run
    EXPECT_NEAR(stats.distanceKm(), 3 * 1.1112, 1e-9);
    EXPECT_EQ(stats.lines(), (std::vector<std::string>{
                                 "points: 4",
                                 "time span: 2024-05-18T07:58:00Z to 2024-05-18T08:02:00Z (0:04:00)",
                                 "distance: 3.3 km",
                                 "mean speed: 50.0 km/h",
                                 "maximum speed: 55.5 km/h",
                                 "bounding box: latitude 39.990000 to 40.010000, longitude -0.010000 to -0.010000",
                                 "squares: IM99 IN90",
                                 "subsquares: IM99XX IN90XA",
                             }));
}

TEST(TripStats, FiguresThatAreNotThere) {
    const struct {
        const char* name;
        std::vector<TrackPoint> points;
        std::vector<std::string> lines;
    } cases[] = {
        {"an empty log",
         {},
         {"points: 0", "time span: none", "distance: 0.0 km", "mean speed: none", "maximum speed: none",
          "bounding box: none", "squares: none", "subsquares: none"}},
        {"no times, no speeds",
         {at(39.4375, 2.7916666666666665, std::nullopt), at(39.4475, 2.7916666666666665, std::nullopt)},
         {"points: 2", "time span: none", "distance: 1.1 km", "mean speed: none", "maximum speed: none",
          "bounding box: latitude 39.437500 to 39.447500, longitude 2.791667 to 2.791667", "squares: JM19",
          "subsquares: JM19JK"}},
        {"one point over more than a day",
         {at(0.5, 0.5, 0), at(0.5, 0.5, 97445)},
         {"points: 2", "time span: 1970-01-01T00:00:00Z to 1970-01-02T03:04:05Z (27:04:05)", "distance: 0.0 km",
          "mean speed: 0.0 km/h", "maximum speed: none",
          "bounding box: latitude 0.500000 to 0.500000, longitude 0.500000 to 0.500000", "squares: JJ00",
          "subsquares: JJ00GM"}},
    };
    for (const auto& c : cases) {
        TripStats stats;
        for (const TrackPoint& p : c.points) stats.add(p);
        EXPECT_EQ(stats.lines(), c.lines) << c.name;
    }
}

// Locators in the order of the first visit, each once, however often the trip comes back.
TEST(TripStats, LocatorsInOrderOfFirstVisit) {
    TripStats stats;
    const double path[][2] = {{39.4375, 2.79}, {39.4375, 1.5}, {39.4375, 2.79}, {40.5, 2.79}, {39.4375, 1.5}};
    for (const auto& p : path) stats.add(at(p[0], p[1], std::nullopt));
    EXPECT_EQ(stats.squares(), (std::vector<std::string>{"JM19", "JM09", "JN10"}));
    EXPECT_EQ(stats.subsquares(), (std::vector<std::string>{"JM19JK", "JM09SK", "JN10JM"}));
}

}  // namespace
}  // namespace zentrav
