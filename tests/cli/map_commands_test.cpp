// SPDX-License-Identifier: GPL-3.0-or-later
// zentrav-cli home and map from outside: the home locator kept in a settings file of a temporary
// folder and taken for a FROM left out, and the map's SVG read back: each path leaves the centre at
// the bearing path --ellipsoid gives and ends at its distance on the map's scale (its rings), and
// no outline streaks across the map.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string_view>

#include "support/process.h"
#include "support/tempdir.h"

namespace zentrav {
namespace {

constexpr double kRadToDeg = 180 / 3.14159265358979323846;

test::ProcessResult cli(const std::vector<std::string>& args, const test::TempDir& config) {
    return test::run(test::builtProgram("zentrav-cli"), args, {{"XDG_CONFIG_HOME", config.path() + "conf"}});
}

std::string joined(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) line += a + " ";
    return line;
}

// The figures of path --ellipsoid, by name.
std::map<std::string, double> ellipsoidFigures(const std::string& from, const std::string& to, const test::TempDir& config) {
    const test::ProcessResult r = cli({"path", "--ellipsoid", from, to}, config);
    std::map<std::string, double> out;
    std::istringstream lines(r.out);
    std::string name, value;
    while (lines >> name >> value) {
        if (name == "distance_km" || name == "bearing_from") out[name] = std::stod(value);
        lines.ignore(1 << 10, '\n');
    }
    return out;
}

struct Pt {
    double x = 0, y = 0;
};

// The value of an attribute in the text of an element's opening tag ("" when it has none).
std::string attribute(std::string_view element, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const std::size_t at = element.find(key);
    if (at == std::string_view::npos) return {};
    const std::size_t start = at + key.size();
    return std::string(element.substr(start, element.find('"', start) - start));
}

// Every element of a kind: the text of its opening tag and what it holds up to its end tag. (Read
// by hand: a regular expression over half a megabyte of SVG recurses deeper than a stack allows.)
template <class F>
void eachElement(const std::string& svg, const std::string& tag, F f) {
    const std::string open = "<" + tag + " ";
    for (std::size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
        const std::size_t end = svg.find('>', at);
        if (end == std::string::npos) return;
        const std::size_t close = svg.find("</" + tag + ">", end);
        f(std::string_view(svg).substr(at, end - at),
          close == std::string::npos ? std::string() : svg.substr(end + 1, close - end - 1));
    }
}

// The shapes of the map's SVG by their class.
struct MapSvg {
    explicit MapSvg(const std::string& svg) {
        eachElement(svg, "circle", [&](std::string_view e, const std::string&) {
            circles[attribute(e, "class")].push_back(
                {{std::stod(attribute(e, "cx")), std::stod(attribute(e, "cy"))}, std::stod(attribute(e, "r"))});
        });
        eachElement(svg, "polyline", [&](std::string_view e, const std::string&) {
            std::vector<Pt> points;
            std::istringstream in(attribute(e, "points"));
            std::string xy;
            while (in >> xy) points.push_back({std::stod(xy.substr(0, xy.find(','))), std::stod(xy.substr(xy.find(',') + 1))});
            lines[attribute(e, "class")].push_back(points);
        });
        eachElement(svg, "text", [&](std::string_view e, const std::string& content) {
            texts[attribute(e, "class")].push_back(content);
        });
    }
    struct Circle {
        Pt centre;
        double r = 0;
    };
    std::map<std::string, std::vector<Circle>> circles;
    std::map<std::string, std::vector<std::vector<Pt>>> lines;
    std::map<std::string, std::vector<std::string>> texts;

    // Pixels per km, from the innermost ring (5000 km).
    double pxPerKm() const { return circles.at("ring").at(0).r / 5000; }
    // The longest step drawn in lines of these classes.
    double longestStep(std::initializer_list<const char*> kinds) const {
        double longest = 0;
        for (const char* kind : kinds)
            if (lines.count(kind))
                for (const auto& l : lines.at(kind))
                    for (std::size_t k = 1; k < l.size(); ++k)
                        longest = std::max(longest, std::hypot(l[k].x - l[k - 1].x, l[k].y - l[k - 1].y));
        return longest;
    }
};

TEST(MapCommands, HomeIsKeptAndTakenForAFromLeftOut) {
    test::TempDir config;
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string out;  // exact
        std::string err;  // a part
    } steps[] = {
        {"none set yet", {"home"}, 1, "", "no home locator is set"},
        {"path without FROM, none set", {"path", "IN80"}, 2, "", "FROM left out and no home locator set"},
        {"map without FROM, none set", {"map", "IN80"}, 2, "", "FROM left out and no home locator set"},
        {"a wrong locator is refused", {"home", "JM19JY"}, 1, "", "Locator erroneo: character 6 of a locator is A to X"},
        {"still none", {"home"}, 1, "", "no home locator is set"},
        {"set, in either case", {"home", " jm19jk "}, 0, "JM19JK\n", ""},
        {"read back", {"home"}, 0, "JM19JK\n", ""},
        {"path TO from home", {"path", "IN80"}, 0, "510 285 39490 105\n", ""},
        {"two locators at most", {"home", "JM19", "IN80"}, 2, "", "unexpected argument 'IN80'"},
        {"an option it does not know", {"home", "--clear"}, 2, "", "unknown option '--clear'"},
        {"ten characters", {"home", "JN18DU55IX"}, 0, "JN18DU55IX\n", ""},
    };
    for (const auto& s : steps) {
        const test::ProcessResult r = cli(s.args, config);
        ASSERT_TRUE(r.exited) << s.name;
        EXPECT_EQ(r.status, s.status) << s.name << ": " << r.err;
        if (s.status == 0) {
            EXPECT_EQ(r.out, s.out) << s.name;
        }
        EXPECT_NE(r.err.find(s.err), std::string::npos) << s.name << ": " << r.err;
    }
    EXPECT_NE(test::readFile(config.path() + "conf/zentrav/zentrav.conf").find("[station]\nhome=JN18DU55IX\n"),
              std::string::npos);

    // FROM left out is the home locator, for every form of the commands.
    const struct {
        std::vector<std::string> without, with;
    } same[] = {
        {{"path", "--ellipsoid", "IN80"}, {"path", "--ellipsoid", "JN18DU55IX", "IN80"}},
        // The pocket rules take its first six characters, as pocket_locators shows.
        {{"path", "IN80"}, {"path", "JN18DU", "IN80"}},
        {{"map", "IN80", "--size", "300"}, {"map", "JN18DU55IX", "IN80", "--size", "300"}},
    };
    for (const auto& c : same) {
        const test::ProcessResult a = cli(c.without, config), b = cli(c.with, config);
        EXPECT_EQ(a.status, 0) << joined(c.without) << a.err;
        EXPECT_FALSE(a.out.empty()) << joined(c.without);
        EXPECT_TRUE(a.out == b.out) << joined(c.without);
    }
    // No place at all: the home alone, without a path.
    const test::ProcessResult alone = cli({"map", "--grid"}, config);
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_NE(alone.out.find(">JN18DU55IX</text>"), std::string::npos);
    EXPECT_EQ(alone.out.find("class=\"path"), std::string::npos);

    // A home locator spoilt by hand in the file is a clear error, not a map of somewhere else.
    test::writeFile(config.path() + "conf/zentrav/zentrav.conf", "[station]\nhome = JM19JY\n");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"home"}, {"map", "IN80"}, {"path", "IN80"}}) {
        const test::ProcessResult r = cli(args, config);
        EXPECT_EQ(r.status, 1) << joined(args);
        EXPECT_NE(r.err.find("JM19JY"), std::string::npos) << joined(args) << r.err;
        EXPECT_TRUE(r.out.empty()) << joined(args);
    }
}

// Each path leaves the centre at the bearing of path --ellipsoid (within 0.5 degree) and ends at
// its distance on the scale of the rings (within 5 km: the SVG's coordinates are rounded to
// 0.01 pixel); the target nearly antipodal to the centre lies on the rim.
TEST(MapCommands, PathsLeaveTheCentreAtTheirBearingAndEndAtTheirDistance) {
    test::TempDir config;
    const struct {
        const char* from;
        std::vector<std::string> to;
    } cases[] = {
        {"JM19", {"IN80", "FN31", "PM95"}},
        {"40:38:23N 073:46:44W", {"01:21:33N 103:59:22E"}},
        {"-33.9 18.4", {"QF56OD", "JM19JK"}},
        {"JM19JK", {"-39.4375 -177.2083333333333"}},  // the antipode itself
        {"0 0", {"0.5 179.5"}},                       // nearly antipodal on the equator
        {"90 0", {"AA00"}},                           // from the pole
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"map", c.from};
        args.insert(args.end(), c.to.begin(), c.to.end());
        const test::ProcessResult r = cli(args, config);
        ASSERT_EQ(r.status, 0) << joined(args) << r.err;
        const MapSvg svg(r.out);
        ASSERT_EQ(svg.circles.count("centre"), 1u) << joined(args);
        const Pt centre = svg.circles.at("centre")[0].centre;
        const double rim = svg.circles.at("sea").at(0).r;
        ASSERT_EQ(svg.lines.count("path") ? svg.lines.at("path").size() : 0, c.to.size()) << joined(args);
        for (std::size_t i = 0; i < c.to.size(); ++i) {
            const std::string what = std::string(c.from) + " to " + c.to[i];
            const std::map<std::string, double> expected = ellipsoidFigures(c.from, c.to[i], config);
            const std::vector<Pt>& path = svg.lines.at("path")[i];
            ASSERT_EQ(path.size(), 2u) << what;
            EXPECT_NEAR(path[0].x, centre.x, 0.01) << what;
            EXPECT_NEAR(path[0].y, centre.y, 0.01) << what;
            const double dx = path[1].x - path[0].x, dy = path[0].y - path[1].y;  // y grows downward
            const double bearing = std::atan2(dx, dy) * kRadToDeg;
            EXPECT_NEAR(std::remainder(bearing - expected.at("bearing_from"), 360), 0, 0.5) << what;
            const double km = std::hypot(dx, dy) / svg.pxPerKm();
            EXPECT_NEAR(km, expected.at("distance_km"), 5) << what;
            if (expected.at("distance_km") > 20003) {
                EXPECT_NEAR(std::hypot(dx, dy), rim, 0.02) << what << ": on the rim";
            }
            char label[64];
            std::snprintf(label, sizeof label, ": %.0f km, ", expected.at("distance_km"));
            EXPECT_NE(svg.texts.at("path-label").at(i).find(label), std::string::npos) << what << svg.texts.at("path-label")[i];
        }
        // The rings every 5000 km, at their distances on the same scale, labelled.
        const auto& rings = svg.circles.at("ring");
        ASSERT_EQ(rings.size(), 4u) << joined(args);
        for (std::size_t k = 0; k < rings.size(); ++k) EXPECT_NEAR(rings[k].r, (k + 1) * rings[0].r, 0.02) << joined(args);
        EXPECT_EQ(svg.texts.at("ring-label"), (std::vector<std::string>{"5000 km", "10000 km", "15000 km", "20000 km"}));
        EXPECT_EQ(svg.texts.at("compass-label"), (std::vector<std::string>{"N", "NE", "E", "SE", "S", "SO", "O", "NO"}));
        // No outline streaks across the map: every step drawn is short, however near the antipode
        // (a step of at most 1/150 of the radius, and points closer than 0.6 pixel left out).
        EXPECT_LE(svg.longestStep({"coast", "border"}), rim / 150 + 0.63) << joined(args);
        EXPECT_GT(svg.lines.at("coast").size(), 1000u) << joined(args);
        EXPECT_GT(svg.lines.at("border").size(), 300u) << joined(args);
    }
}

TEST(MapCommands, TheFieldsAndTheFiles) {
    test::TempDir config;
    // The fields: their edges drawn without streaks, the station's field named where it lies.
    const test::ProcessResult grid = cli({"map", "JM19", "IN80", "--grid", "--size", "1000"}, config);
    ASSERT_EQ(grid.status, 0) << grid.err;
    const MapSvg svg(grid.out);
    EXPECT_EQ(svg.circles.at("sea").at(0).centre.x, 500);
    EXPECT_GT(svg.lines.at("grid").size(), 20u);
    EXPECT_LE(svg.longestStep({"grid"}), svg.circles.at("sea")[0].r / 150 + 0.63);
    const auto& names = svg.texts.at("grid-label");
    EXPECT_NE(std::find(names.begin(), names.end(), "JM"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "IN"), names.end());
    EXPECT_EQ(cli({"map", "JM19"}, config).out.find("class=\"grid"), std::string::npos) << "no fields without --grid";

    // A well-formed SVG document, as xmllint reads it; -o writes the same bytes to a file.
    test::TempDir dir;
    const test::ProcessResult toFile = cli({"map", "JM19", "IN80", "-o", dir.file("map.svg")}, config);
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_TRUE(toFile.out.empty());
    EXPECT_TRUE(test::readFile(dir.file("map.svg")) == cli({"map", "JM19", "IN80"}, config).out);
    const test::ProcessResult lint = test::run("/usr/bin/xmllint", {"--noout", dir.file("map.svg")});
    EXPECT_EQ(lint.status, 0) << lint.err;

    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } wrong[] = {
        {{"map", "JM19", "IN8"}, 1, "TO 'IN8' is not a position"},
        {{"map", "91 0", "IN80"}, 1, "FROM '91 0' is not a position"},
        {{"map", "JM19", "-o", dir.file("map.jpg")}, 2, "name a .svg or .png file"},
        {{"map", "JM19", "--size", "99"}, 2, "not a size in pixels: '99' (expected 100 to 4000)"},
        {{"map", "JM19", "--size"}, 2, "'--size' needs a value"},
        {{"map", "JM19", "--frobnicate"}, 2, "unknown option '--frobnicate'"},
        {{"map", "JM19", "IN80", "-o", dir.path() + "no/such/folder/map.svg"}, 1, "zentrav-cli map: "},
    };
    for (const auto& w : wrong) {
        const test::ProcessResult r = cli(w.args, config);
        EXPECT_EQ(r.status, w.status) << joined(w.args) << r.err;
        EXPECT_NE(r.err.find(w.err), std::string::npos) << joined(w.args) << r.err;
        EXPECT_TRUE(r.out.empty()) << joined(w.args);
    }
    // A negative angle is a place, not an option.
    EXPECT_EQ(cli({"map", "-33.9 18.4", "JM19"}, config).status, 0);
}

}  // namespace
}  // namespace zentrav
