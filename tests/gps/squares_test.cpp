// SPDX-License-Identifier: GPL-3.0-or-later
// The square a station stands in: a new square told once per crossing (the first fix unannounced,
// fixes that jitter across an edge not told, a crossing held for two fixes and 10 m), fed with the
// receiver's fixes as they are decoded (the same fix twice is one fix; no fix, no count); the edge
// ahead along the course against GeographicLib's geodesics; and when a station counts as moving.
#include "gps/squares.h"

#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geo/extlocator.h"
#include "gps/nmea.h"
#include "gps/tgps.h"
#include "support/receiver.h"

namespace zentrav {
namespace {

using GeographicLib::Geodesic;

// The edge between IN80DK (west) and IN80EK (east), near Madrid, half way up the squares.
constexpr double kEdgeLat = 40.427;
constexpr double kEdgeLon = -4 + 4.0 / 12;  // -3.6666...

// A position `metres` east (negative: west) of that edge, and `north` metres north of it.
GeoPoint offEdge(double metres, double north = 0) {
    double lat = kEdgeLat, lon = kEdgeLon, azi = 0;
    Geodesic::WGS84().Direct(kEdgeLat, kEdgeLon, 90, metres, lat, lon, azi);
    if (north != 0) Geodesic::WGS84().Direct(lat, lon, 0, north, lat, lon, azi);
    return {lat, lon};
}

std::string text(GeoPoint p) {
    char out[64];
    std::snprintf(out, sizeof out, "%.7f,%.7f", p.lat, p.lon);
    return out;
}

TEST(SquareWatchTest, ANewSquareIsToldOncePerCrossing) {
    // Each case: the fixes in order, and what is told at each ("" nothing).
    struct Fix {
        GeoPoint at;
        const char* told;
    };
    const GeoPoint north = offEdge(-500, 6000);  // IN80DL, the square north of IN80DK
    const struct {
        const char* name;
        std::vector<Fix> fixes;
    } cases[] = {
        {"the first fix is where the station stands", {{offEdge(-500), ""}, {offEdge(-400), ""}}},
        {"a crossing is told at its second fix 10 m inside",
         {{offEdge(-50), ""}, {offEdge(-20), ""}, {offEdge(15), ""}, {offEdge(25), "IN80EK"}, {offEdge(40), ""}, {offEdge(60), ""}}},
        {"fixes that jitter across the edge are not told",
         {{offEdge(-50), ""}, {offEdge(3), ""}, {offEdge(-2), ""}, {offEdge(4), ""}, {offEdge(-3), ""}, {offEdge(6), ""},
          {offEdge(8), ""}, {offEdge(-1), ""}, {offEdge(9), ""}}},
        {"jitter, then the station goes on across",
         {{offEdge(-50), ""}, {offEdge(3), ""}, {offEdge(-2), ""}, {offEdge(4), ""}, {offEdge(6), ""}, {offEdge(12), "IN80EK"},
          {offEdge(30), ""}, {offEdge(3), ""}}},
        {"across and back again is two crossings",
         {{offEdge(-50), ""}, {offEdge(20), ""}, {offEdge(30), "IN80EK"}, {offEdge(-20), ""}, {offEdge(-30), "IN80DK"}}},
        {"a single fix far away is not yet a crossing",
         {{offEdge(-50), ""}, {offEdge(3000), ""}, {offEdge(-60), ""}, {offEdge(3000), ""}, {offEdge(3010), "IN80EK"}}},
        {"a third square starts the count afresh",
         {{offEdge(-50), ""}, {offEdge(20), ""}, {north, ""}, {offEdge(30), ""}, {offEdge(40), "IN80EK"}}},
        {"a position off the earth is no fix",
         {{offEdge(-50), ""}, {offEdge(20), ""}, {GeoPoint{91, 0}, ""}, {offEdge(30), "IN80EK"}}},
    };
    for (const auto& c : cases) {
        SquareWatch watch;
        std::string told, expected;
        for (std::size_t i = 0; i < c.fixes.size(); ++i) {
            const std::optional<std::string> square = watch.fix(c.fixes[i].at);
            told += std::to_string(i) + ":" + square.value_or("") + " ";
            expected += std::to_string(i) + ":" + c.fixes[i].told + " ";
        }
        EXPECT_EQ(told, expected) << c.name;
    }
    // The squares of the table are those of the locator.
    EXPECT_EQ(squareOf(offEdge(-1)), "IN80DK");
    EXPECT_EQ(squareOf(offEdge(1)), "IN80EK");
    EXPECT_EQ(squareOf(north), "IN80DL");
}

TEST(SquareWatchTest, ResetMakesTheNextFixTheFirst) {
    SquareWatch watch;
    watch.fix(offEdge(-50));
    EXPECT_EQ(watch.square(), "IN80DK");
    watch.reset();
    EXPECT_EQ(watch.square(), "");
    EXPECT_EQ(watch.fix(offEdge(50)), std::nullopt);
    EXPECT_EQ(watch.fix(offEdge(60)), std::nullopt) << "connected again inside IN80EK: nothing new";
    EXPECT_EQ(watch.square(), "IN80EK");
}

// The receiver's fixes as the GPS screen and watch feed them: after every change, the same fix
// seen again at each refresh.
struct Receiver : test::HandReceiver {
    int second = 0;

    // The GGA and RMC of the next second at a position, with a fix of `quality`.
    void send(GeoPoint p, int quality = 1) {
        char time[16];
        std::snprintf(time, sizeof time, "1200%02d", second++ % 60);
        const auto angle = [](double deg, int width, char pos, char neg) {
            const double a = std::fabs(deg);
            const int whole = static_cast<int>(a);
            char out[32];
            std::snprintf(out, sizeof out, "%0*d%07.4f,%c", width, whole, (a - whole) * 60, deg < 0 ? neg : pos);
            return std::string(out);
        };
        const std::string pos = angle(p.lat, 2, 'N', 'S') + "," + angle(p.lon, 3, 'E', 'W');
        gps.receive(nmeaSentence("GPGGA," + std::string(time) + "," + pos + "," + std::to_string(quality) +
                                 ",08,0.9,667.0,M,51.2,M,,") +
                    nmeaSentence("GPRMC," + std::string(time) + ",A," + pos + ",012.0,045.0,150526,,"));
    }
};

TEST(SquareWatchTest, FedWithTheReceiverEachFixCountsOnce) {
    Receiver r;
    SquareWatch watch;
    EXPECT_EQ(watch.feed(r.gps), std::nullopt) << "no fix yet";
    r.send(offEdge(-50));
    EXPECT_EQ(watch.feed(r.gps), std::nullopt);
    EXPECT_EQ(watch.square(), "IN80DK");
    r.send(offEdge(30));
    for (int refresh = 0; refresh < 3; ++refresh)
        EXPECT_EQ(watch.feed(r.gps), std::nullopt) << "one fix read at refresh " << refresh << " is still one fix";
    // A GGA without a fix in between neither counts nor breaks the run.
    r.send(offEdge(35), 0);
    EXPECT_EQ(watch.feed(r.gps), std::nullopt);
    r.send(offEdge(40));
    EXPECT_EQ(watch.feed(r.gps), "IN80EK");
    EXPECT_EQ(watch.feed(r.gps), std::nullopt) << "told once";
    // A simulated position is no fix.
    r.send(offEdge(-300), 8);
    r.send(offEdge(-310), 8);
    EXPECT_EQ(watch.feed(r.gps), std::nullopt);
    EXPECT_EQ(watch.square(), "IN80EK");
    // Connected again: the fix of the last connection is not taken as new.
    watch.reset();
    EXPECT_EQ(watch.feed(r.gps), std::nullopt);
    EXPECT_EQ(watch.square(), "");
}

// The distance along a course at which a geodesic leaves the square it starts in, found by
// bisection on GeographicLib's geodesic line: what edgeAlongCourse must give.
double exitAlongGeodesic(GeoPoint p, double course, double* afterLat, double* afterLon) {
    const GeographicLib::GeodesicLine line = Geodesic::WGS84().Line(p.lat, p.lon, course);
    const std::string square = squareOf(p);
    double inside = 0, outside = 20000;
    for (int i = 0; i < 60; ++i) {
        const double mid = (inside + outside) / 2;
        double lat = 0, lon = 0;
        line.Position(mid, lat, lon);
        (squareOf({lat, lon}) == square ? inside : outside) = mid;
    }
    line.Position(outside + 1, *afterLat, *afterLon);
    return inside;
}

TEST(SquareEdgeTest, TheEdgeAheadAgreesWithTheGeodesic) {
    const struct {
        const char* name;
        GeoPoint at;
        double course;
    } cases[] = {
        {"north in JM19JK", {39.4375, 2.7916666666666665}, 0},
        {"east in JM19JK", {39.4375, 2.7916666666666665}, 90},
        {"south-west in JM19JK", {39.4375, 2.7916666666666665}, 225},
        {"north-east from Madrid", {40.4168, -3.7038}, 45},
        {"west-north-west near a corner", {40.4580, -3.6670}, 290},
        {"west-north-west across the square", {40.4370, -3.6670}, 290},
        {"south in the southern hemisphere", {-33.8688, 151.2093}, 180},
        {"almost along an edge", {51.5, -0.125}, 89.9},
        {"north in the Arctic", {69.65, 18.96}, 10},
        {"east across the antimeridian", {-17.5, 179.99}, 95},
        {"west from the antimeridian", {65.2, -179.995}, 270},
    };
    for (const auto& c : cases) {
        const std::optional<SquareEdge> edge = edgeAlongCourse(c.at, c.course);
        ASSERT_TRUE(edge) << c.name;
        double lat = 0, lon = 0;
        const double geodesic = exitAlongGeodesic(c.at, c.course, &lat, &lon);
        EXPECT_NEAR(edge->distanceM, geodesic, 0.01) << c.name << " " << text(c.at) << " course " << c.course;
        EXPECT_EQ(edge->next, squareOf({lat, lon})) << c.name;
    }
    EXPECT_EQ(edgeAlongCourse({91, 0}, 0), std::nullopt);
    EXPECT_EQ(edgeAlongCourse({40, 0}, std::nan("")), std::nullopt);
    // At the top row of squares, north leads beyond the pole: no square there.
    const std::optional<SquareEdge> pole = edgeAlongCourse({89.99, 10}, 0);
    ASSERT_TRUE(pole);
    EXPECT_EQ(pole->next, "");
}

TEST(SquareEdgeTest, HowFarInsideItsSquareAPositionLies) {
    const struct {
        const char* name;
        GeoPoint at;
        double metres;  // GeographicLib's distance to the nearest edge
    } cases[] = {
        {"3 m east of the edge", offEdge(3), 3},
        {"12 m west of the edge", offEdge(-12), 12},
        {"250 m east of the edge", offEdge(250), 250},
    };
    for (const auto& c : cases) EXPECT_NEAR(insideSquareM(c.at), c.metres, 0.05) << c.name << " " << text(c.at);
    // The centre of JM19JK: the nearest edges are its north and south ones, 1.25' of latitude away.
    const GeoPoint centre{39.4375, 2.7916666666666665};
    double northward = 0;
    Geodesic::WGS84().Inverse(centre.lat, centre.lon, centre.lat + 1.0 / 48, centre.lon, northward);
    EXPECT_NEAR(insideSquareM(centre), northward, 1);
}

TEST(MovingCourseTest, ACourseOnlyAboveThreeKilometresAnHour) {
    const struct {
        const char* name;
        std::string sentences;
        std::optional<double> course;
    } cases[] = {
        {"12 knots, RMC's course", nmeaSentence("GPRMC,120000,A,4024.996,N,00342.228,W,012.0,045.0,150526,,"), 45.0},
        {"1.5 knots (2.8 km/h) stands still", nmeaSentence("GPRMC,120000,A,4024.996,N,00342.228,W,001.5,045.0,150526,,"),
         std::nullopt},
        {"1.7 knots (3.1 km/h) moves", nmeaSentence("GPRMC,120000,A,4024.996,N,00342.228,W,001.7,300.5,150526,,"), 300.5},
        {"no course sent", nmeaSentence("GPRMC,120000,A,4024.996,N,00342.228,W,012.0,,150526,,"), std::nullopt},
        {"VTG's course after RMC's speed",
         nmeaSentence("GPRMC,120000,A,4024.996,N,00342.228,W,012.0,,150526,,") + nmeaSentence("GPVTG,120.0,T,,M,012.0,N,022.2,K,A"),
         120.0},
        {"no speed sent", nmeaSentence("GPVTG,120.0,T,,M,012.0,N,022.2,K,A"), std::nullopt},
    };
    for (const auto& c : cases) {
        Receiver r;
        r.gps.receive(c.sentences);
        EXPECT_EQ(movingCourse(r.gps), c.course) << c.name;
    }
}

}  // namespace
}  // namespace zentrav
