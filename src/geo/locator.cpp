// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/locator.h"

#include "core/number.h"
#include "core/text.h"
#include "geo/geopoint.h"

namespace zentrav {

namespace {

// Character codes the positions are counted from.
constexpr int kCodeA = 65;      // "A": fields and subsquares
constexpr int kCodeZero = 48;   // "0": squares
constexpr char kAntimeridianField = 'S';  // longitude field of +180, which the check refuses
constexpr std::size_t kLocatorLength = 6;

// Sizes of the fields, squares and subsquares. Longitude subsquares are counted in minutes of arc.
constexpr double kLonFieldDeg = 20;
constexpr double kLatFieldDeg = 10;
constexpr double kLonSquareDeg = 2;
constexpr double kLatSquareDeg = 1;
constexpr double kMinutesPerDegree = 60;
constexpr double kLonSubsquareMin = 5;
constexpr double kLatSubsquareMin = 2.5;

// Where the fields are counted from: the south pole and the antimeridian, degrees.
constexpr double kSouthPoleDeg = -90;
constexpr double kAntimeridianDeg = 180;

// Subsquares per degree (24 of latitude, 12 of longitude) and half a subsquare, degrees: the
// reverse conversion gives the centre of the subsquare, not its south-west corner.
constexpr double kLatSubsquaresPerDeg = 24;
constexpr double kLonSubsquaresPerDeg = 12;
constexpr double kHalfLatSubsquareDeg = 0.020833333333333332;  // 1/48
constexpr double kHalfLonSubsquareDeg = 0.041666666666666664;  // 1/24

// Code of CHR(INT(x) + offset). Within the earth's range every whole part is small and at least
// -0 (a remainder that INT's factor left a few units in the last place below 0 truncates to it).
inline int codeOf(double x, int offset) { return static_cast<int>(INT(x)) + offset; }

// Code of the character at position pos (counted from 1); a missing character has code 0.
int codeAt(std::string_view text, std::size_t pos) {
    return pos <= text.size() ? static_cast<unsigned char>(text[pos - 1]) : 0;
}

bool within(int code, char first, char last) { return code >= first && code <= last; }

}  // namespace

// Each step takes one character from the whole part of a quotient, then subtracts what that
// character stands for before the next, finer step. The divisors are fixed sizes, never 0, so a
// plain division is the number rules' division.
std::string CALLOC(double lat, double lon) {
    if (!positionInRange(lat, lon)) return std::string(kLocatorLength, ' ');
    double latitude = lat - kSouthPoleDeg;
    double longitude = lon + kAntimeridianDeg;

    const int c1 = codeOf(longitude / kLonFieldDeg, kCodeA);
    longitude = longitude - (c1 - kCodeA) * kLonFieldDeg;
    const int c3 = codeOf(longitude / kLonSquareDeg, kCodeZero);
    longitude = (longitude - (c3 - kCodeZero) * kLonSquareDeg) * kMinutesPerDegree;
    const int c5 = codeOf(longitude / kLonSubsquareMin, kCodeA);

    const int c2 = codeOf(latitude / kLatFieldDeg, kCodeA);
    latitude = latitude - (c2 - kCodeA) * kLatFieldDeg;
    const int c4 = codeOf(latitude / kLatSquareDeg, kCodeZero);
    latitude = (latitude - (c4 - kCodeZero) * kLatSquareDeg) * kMinutesPerDegree;
    const int c6 = codeOf(latitude / kLatSubsquareMin, kCodeA);

    const char text[] = {static_cast<char>(c1), static_cast<char>(c2), static_cast<char>(c3),
                         static_cast<char>(c4), static_cast<char>(c5), static_cast<char>(c6)};
    return std::string(text, sizeof text);
}

// ((-90 + 10 * field) + square) + subsquare / 24, then half a subsquare, added in this order.
double QRA2LAT(std::string_view locator) {
    const int field = codeAt(locator, 2) - kCodeA;
    const int square = codeAt(locator, 4) - kCodeZero;
    const int subsquare = codeAt(locator, 6) - kCodeA;
    double lat = (kSouthPoleDeg + kLatFieldDeg * field) + square * kLatSquareDeg;
    lat = lat + subsquare / kLatSubsquaresPerDeg;
    return lat + kHalfLatSubsquareDeg;
}

// -1 * ((((180 - 20 * field) - 2 * square) - subsquare / 12) - 1/24), in this order: the distance
// east of the antimeridian is taken away from 180 degrees, then the sign is turned.
double QRA2LON(std::string_view locator) {
    const int field = codeAt(locator, 1) - kCodeA;
    const int square = codeAt(locator, 3) - kCodeZero;
    const int subsquare = codeAt(locator, 5) - kCodeA;
    double west = (kAntimeridianDeg - kLonFieldDeg * field) - kLonSquareDeg * square;
    west = west - subsquare / kLonSubsquaresPerDeg;
    west = west - kHalfLonSubsquareDeg;
    return -1 * west;
}

std::string positionLocator(double lat, double lon) {
    std::string locator = CALLOC(lat, lon);
    // Longitude field S begins at +180, the meridian where field A begins at -180. CALLOC gives it
    // to +180 and to longitudes its truncation counts as 180 (within units in the last place).
    if (locator[0] == kAntimeridianField) locator = CALLOC(lat, -kMaxLongitudeDeg);
    return locator;
}

std::string completeLocator(std::string_view text) {
    std::string locator = ALLTRIM(text);
    upperInPlace(locator);
    if (locator.size() == 2) locator += "55LL";
    else if (locator.size() == 4) locator += "LL";
    return locator;
}

// Accepted characters, position by position: A-R, A-S, 0-9, 0-9, A-X, A-X.
bool CHKLOC(std::string_view text, Messages& messages) {
    if (EMPTY(text)) return true;
    const std::string locator = completeLocator(text);
    const bool right = locator.size() == 6 &&                   //
                       within(codeAt(locator, 1), 'A', 'R') &&  //
                       within(codeAt(locator, 2), 'A', 'S') &&  //
                       within(codeAt(locator, 3), '0', '9') &&  //
                       within(codeAt(locator, 4), '0', '9') &&  //
                       within(codeAt(locator, 5), 'A', 'X') &&  //
                       within(codeAt(locator, 6), 'A', 'X');
    if (!right) messages.stop("Locator erroneo", "Stop");
    return right;
}

}  // namespace zentrav
