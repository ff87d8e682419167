// SPDX-License-Identifier: GPL-3.0-or-later
// The figures of a trip: along a meridian every step of 0.01 degrees is 1.1112 km on the sphere of
// the distance calculator (a minute of arc is 1.852 km), so the sums are known exactly.
#include "track/tripstats.h"

#include <gtest/gtest.h>

namespace zentrav {
namespace {

// Builds a point with only the fields the statistics read; leaving time or speed as std::nullopt
// stands for a log that did not record them.
TrackPoint at(double lat, double lon, std::optional<std::int64_t> time, std::optional<double> speedKmh = {}) {
    TrackPoint p;
    p.lat = lat;
    p.lon = lon;
    p.time = time;
    p.speedKmh = speedKmh;
    return p;
}

// Unix seconds; the tests offset it by whole minutes, so the times printed in the expected lines
// fall on round minutes.
constexpr std::int64_t k0800 = 1716019200;  // 2024-05-18T08:00:00Z

// Three meridian steps of 0.01 degrees (39.99 to 40.00, 40.00 to 40.01, then back to 40.00) make
// 3.3336 km, printed as 3.3. Over the span from k0800-120 to k0800+120, which is 4 minutes, that
// gives 50.004 km/h, printed as 50.0. The maximum speed comes from the three points that carry a
// speed.
TEST(TripStats, AShortTripOverASquareBoundary) {
    TripStats stats;
    stats.add(at(39.99, -0.01, k0800, 40.0));
    stats.add(at(40.00, -0.01, k0800 + 60, 55.5));
    stats.add(at(40.01, -0.01, k0800 + 120));
    // The step from the third point back to this one goes back in time. It still adds 0.01 degrees
    // to the distance and widens the time span, but it adds no time to any subsquare.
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
                                 "time in subsquares:",
                                 "  IM99XX 2024-05-18T08:00:00Z 0:01:00",
                                 "  IN90XA 2024-05-18T08:01:00Z 0:01:00",
                             }));
}

// Each figure that cannot be worked out prints "none", except the point count and the distance.
// The 97445 s span is 27 h 4 min 5 s, and the hours go past 24 without wrapping into days. That
// single step is longer than 300 s, so it adds nothing to the subsquare's time. With no times at
// all, the entry time prints as "-".
TEST(TripStats, FiguresThatAreNotThere) {
    const struct {
        const char* name;
        std::vector<TrackPoint> points;
        std::vector<std::string> lines;
    } cases[] = {
        {"an empty log",
         {},
         {"points: 0", "time span: none", "distance: 0.0 km", "mean speed: none", "maximum speed: none",
          "bounding box: none", "squares: none", "subsquares: none", "time in subsquares: none"}},
        {"no times, no speeds",
         {at(39.4375, 2.7916666666666665, std::nullopt), at(39.4475, 2.7916666666666665, std::nullopt)},
         {"points: 2", "time span: none", "distance: 1.1 km", "mean speed: none", "maximum speed: none",
          "bounding box: latitude 39.437500 to 39.447500, longitude 2.791667 to 2.791667", "squares: JM19",
          "subsquares: JM19JK", "time in subsquares:", "  JM19JK - 0:00:00"}},
        {"one point over more than a day",
         {at(0.5, 0.5, 0), at(0.5, 0.5, 97445)},
         {"points: 2", "time span: 1970-01-01T00:00:00Z to 1970-01-02T03:04:05Z (27:04:05)", "distance: 0.0 km",
          "mean speed: 0.0 km/h", "maximum speed: none",
          "bounding box: latitude 0.500000 to 0.500000, longitude 0.500000 to 0.500000", "squares: JJ00",
          "subsquares: JJ00GM", "time in subsquares:", "  JJ00GM 1970-01-01T00:00:00Z 0:00:00"}},
    };
    // A fresh TripStats for each case, so no figures carry over from one case to the next.
    for (const auto& c : cases) {
        TripStats stats;
        for (const TrackPoint& p : c.points) stats.add(p);
        EXPECT_EQ(stats.lines(), c.lines) << c.name;
    }
}

// Locators in the order of the first visit, each once, however often the trip comes back.
TEST(TripStats, LocatorsInOrderOfFirstVisit) {
    TripStats stats;
    // Longitude 2.79 lies in JM19 and 1.5 in JM09, while latitude 40.5 crosses into JN10. The trip
    // returns to both JM19 and JM09, yet each is listed only once.
    const double path[][2] = {{39.4375, 2.79}, {39.4375, 1.5}, {39.4375, 2.79}, {40.5, 2.79}, {39.4375, 1.5}};
    for (const auto& p : path) stats.add(at(p[0], p[1], std::nullopt));
    EXPECT_EQ(stats.squares(), (std::vector<std::string>{"JM19", "JM09", "JN10"}));
    EXPECT_EQ(stats.subsquares(), (std::vector<std::string>{"JM19JK", "JM09SK", "JN10JM"}));
}

// The time in each subsquare: each step counts for the subsquare where it began; gaps in the log and
// steps back in time count nowhere; a subsquare entered again adds to its first entry.
TEST(TripStats, TimeInEachSubsquare) {
    // kA and kB lie 0.02 degrees apart on either side of 40 N, so a single step crosses from one
    // square into the next.
    constexpr double kA[2] = {39.99, -0.01};  // IM99XX
    constexpr double kB[2] = {40.01, -0.01};  // IN90XA
    // First case: 0 to 30 s and 30 to 90 s both start in A, giving 90 s, while 90 to 100 s starts
    // in B, giving 10 s. Second case: A gets 60 s plus 5 s for 65 s, still under its first entry
    // at k0800. Fifth case: every step with a missing time at either end adds nothing, so B gets 0
    // s.
    const struct {
        const char* name;
        std::vector<TrackPoint> points;
        std::vector<SquareTime> expected;
    } cases[] = {
        {"each step counts where it began",
         {at(kA[0], kA[1], k0800), at(kA[0], kA[1], k0800 + 30), at(kB[0], kB[1], k0800 + 90), at(kB[0], kB[1], k0800 + 100)},
         {{"IM99XX", k0800, 90}, {"IN90XA", k0800 + 90, 10}}},
        {"back again: the first entry, the time added",
         {at(kA[0], kA[1], k0800), at(kB[0], kB[1], k0800 + 60), at(kA[0], kA[1], k0800 + 120), at(kA[0], kA[1], k0800 + 125)},
         {{"IM99XX", k0800, 65}, {"IN90XA", k0800 + 60, 60}}},
        {"a gap of more than 300 s counts nowhere, one of 300 s does",
         {at(kA[0], kA[1], k0800), at(kA[0], kA[1], k0800 + 301), at(kA[0], kA[1], k0800 + 601)},
         {{"IM99XX", k0800, 300}}},
        {"a step back in time counts nowhere",
         {at(kA[0], kA[1], k0800), at(kA[0], kA[1], k0800 - 120), at(kA[0], kA[1], k0800 - 60)},
         {{"IM99XX", k0800, 60}}},
        {"a point without a time: entered at the first time, its steps unknown",
         {at(kB[0], kB[1], std::nullopt), at(kB[0], kB[1], k0800), at(kB[0], kB[1], std::nullopt), at(kB[0], kB[1], k0800 + 50)},
         {{"IN90XA", k0800, 0}}},
    };
    for (const auto& c : cases) {
        TripStats stats;
        for (const TrackPoint& p : c.points) stats.add(p);
        // The size is asserted first so that the indexing below never runs past the end of
        // squareTimes().
        ASSERT_EQ(stats.squareTimes().size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(stats.squareTimes()[i].locator, c.expected[i].locator) << c.name;
            EXPECT_EQ(stats.squareTimes()[i].entered, c.expected[i].entered) << c.name << ": " << c.expected[i].locator;
            EXPECT_EQ(stats.squareTimes()[i].seconds, c.expected[i].seconds) << c.name << ": " << c.expected[i].locator;
        }
    }
}

}  // namespace
}  // namespace zentrav
