// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/extlocator.h"

#include <algorithm>
#include <cmath>

#include "core/number.h"
#include "core/text.h"
#include "geo/locator.h"

namespace zentrav {

namespace {

// Each pair of characters after the first divides the square of the pair before into this many
// steps per angle: squares 0-9, subsquares A-X, extended squares 0-9, extended subsquares A-X.
// Fields divide the whole earth: 18 of 20 degrees of longitude and of 10 degrees of latitude.
constexpr int kDivisions[] = {1, 10, 24, 10, 24};
constexpr double kLonFieldDeg = 20;
constexpr double kLatFieldDeg = 10;
constexpr double kLonSquareDeg = 2;
constexpr double kLatSquareDeg = 1;
constexpr double kAntimeridianDeg = -180;
constexpr double kSouthPoleDeg = -90;

constexpr char kFirstOf[] = {'A', '0', 'A', '0', 'A'};
constexpr char kLastOf[] = {'R', '9', 'X', '9', 'X'};
constexpr char kLastLatField = 'S';  // the check of a typed locator accepts S in position 2

// A locator as whole degrees and steps: the south-west corner of its square (of its field, for
// two characters) and the size of that cell, then the steps of its last pair counted from that
// corner, and how many such steps the cell holds. Positions come out of these with the whole
// degrees exact and one rounding for the fraction.
struct Cell {
    double lonEdge = 0, latEdge = 0;
    double lonDeg = 0, latDeg = 0;
    long long lon = 0, lat = 0;
    long long perCell = 1;
};

Cell cellOf(std::string_view locator) {
    const auto code = [&](std::size_t i) { return static_cast<unsigned char>(locator[i]) - kFirstOf[i / 2]; };
    Cell c{kAntimeridianDeg + kLonFieldDeg * code(0), kSouthPoleDeg + kLatFieldDeg * code(1), kLonFieldDeg,
           kLatFieldDeg};
    if (locator.size() >= 4) {
        c.lonEdge += kLonSquareDeg * code(2);
        c.latEdge += kLatSquareDeg * code(3);
        c.lonDeg = kLonSquareDeg;
        c.latDeg = kLatSquareDeg;
    }
    for (std::size_t pair = 2; 2 * pair < locator.size(); ++pair) {
        const int n = kDivisions[pair];
        c.lon = c.lon * n + code(2 * pair);
        c.lat = c.lat * n + code(2 * pair + 1);
        c.perCell *= n;
    }
    return c;
}

// Distances from an edge, in steps, carry the rounding of the sums before them (some 1e-14 of a
// step: the centre of subsquare JN18DU comes out that far west of its edge). A position within
// this many steps of an edge (40 nm at ten characters) lies on it, and so in the square north or
// east of it, as everywhere in the locator.
constexpr double kEdgeSteps = 1e-9;

double snapped(double steps) {
    const double edge = std::round(steps);
    return std::fabs(steps - edge) < kEdgeSteps ? edge : steps;
}

// The step a position falls in, x being its distance from the edge in steps: truncated with INT as
// every step of the locator, and kept within the alphabet where rounding of the distance (or a
// position beyond the range, or not a number) would carry it outside.
int stepOf(double x, int steps) {
    const double whole = INT(x);
    if (!(whole >= 0)) return 0;
    return whole >= steps ? steps - 1 : static_cast<int>(whole);
}

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string locatorOf(double lat, double lon, int length) {
    const std::size_t size = static_cast<std::size_t>(std::max(length, 0));
    if (!positionInRange(lat, lon)) return std::string(size, ' ');
    std::string locator = positionLocator(lat, lon);
    if (length <= 6) return locator.substr(0, size);
    // The extension starts at the south-west corner of the subsquare chosen, so that the first six
    // characters are always the six-character locator's: a position that its truncation counted
    // into the next subsquare lies at the very edge of it, in extended square 0. On the
    // antimeridian that corner is at -180, and the position is taken there too.
    if (locator[0] == kFirstOf[0] && lon > 0) lon = kAntimeridianDeg;
    const Cell c = cellOf(locator);
    const double perCell = static_cast<double>(c.perCell);
    const double cornerLon = c.lonEdge + static_cast<double>(c.lon) * c.lonDeg / perCell;
    const double cornerLat = c.latEdge + static_cast<double>(c.lat) * c.latDeg / perCell;
    const double lonSteps = snapped((lon - cornerLon) / c.lonDeg * perCell * kDivisions[3]);
    const double latSteps = snapped((lat - cornerLat) / c.latDeg * perCell * kDivisions[3]);
    const int lonSquare = stepOf(lonSteps, kDivisions[3]);
    const int latSquare = stepOf(latSteps, kDivisions[3]);
    locator += static_cast<char>(kFirstOf[3] + lonSquare);
    locator += static_cast<char>(kFirstOf[3] + latSquare);
    if (length <= 8) return locator;
    locator += static_cast<char>(kFirstOf[4] + stepOf(snapped((lonSteps - lonSquare) * kDivisions[4]), kDivisions[4]));
    locator += static_cast<char>(kFirstOf[4] + stepOf(snapped((latSteps - latSquare) * kDivisions[4]), kDivisions[4]));
    return locator;
}

std::string locatorFault(std::string_view text) {
    if (text.size() < kShortestLocator || text.size() > kLongestLocator || text.size() % 2 != 0)
        return "a locator has 2, 4, 6, 8 or 10 characters, not " + std::to_string(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = upperAscii(text[i]);
        const std::size_t pair = i / 2;
        const char last = i == 1 ? kLastLatField : kLastOf[pair];
        if (c < kFirstOf[pair] || c > last)
            return "character " + std::to_string(i + 1) + " of a locator is " + kFirstOf[pair] + " to " + last;
    }
    return "";
}

bool isLocator(std::string_view text) { return locatorFault(text).empty(); }

std::optional<GeoPoint> locatorCentre(std::string_view text) {
    std::string locator = ALLTRIM(text);
    if (!isLocator(locator)) return std::nullopt;
    for (char& c : locator) c = upperAscii(c);
    // Centre = corner + (steps + 1/2) of a step, counted in half steps: the corner and the cell
    // are whole degrees, so the numerator is a whole number (below 2^22) and exact, and the one
    // division gives the double nearest to the true centre, exactly the centre where it has a
    // finite binary fraction (-0.125 for IO91WM, 39.4375 for JM19JK).
    const Cell c = cellOf(locator);
    const auto centre = [&](double edge, long long steps, double cellDeg) {
        const double halfSteps = 2 * static_cast<double>(c.perCell);
        return (edge * halfSteps + static_cast<double>(2 * steps + 1) * cellDeg) / halfSteps;
    };
    return GeoPoint{centre(c.latEdge, c.lat, c.latDeg), centre(c.lonEdge, c.lon, c.lonDeg)};
}

}  // namespace zentrav
