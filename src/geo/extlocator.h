// SPDX-License-Identifier: GPL-3.0-or-later
// Locators of 2 to 10 characters: the six-character locator of the program's own rules, shortened
// to its field or square, or refined by the extension radio amateurs use for VHF contests.
//
//   position  meaning                          characters  step
//   1-6       as CALLOC (fields, squares, subsquares)
//   7         longitude extended square        0-9         30"   (1/120 deg)
//   8         latitude extended square         0-9         15"   (1/240 deg)
//   9         longitude extended subsquare     A-X         1.25" (1/2880 deg)
//   10        latitude extended subsquare      A-X         0.625" (1/5760 deg)
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "geo/geopoint.h"

namespace zentrav {

constexpr int kShortestLocator = 2;
constexpr int kLongestLocator = 10;

// The locator of a position at 2, 4, 6, 8 or 10 characters. Six characters are exactly
// positionLocator's (CALLOC's, with the antimeridian in field A); two and four are its first
// characters; eight and ten continue it where it stopped, with the same truncation (a point on a
// boundary belongs to the square north or east of it); the extension's characters always stay
// within 0-9 and A-X. A position off the earth gives blanks of the length, as CALLOC.
std::string locatorOf(double lat, double lon, int length);

// True for a locator of 2, 4, 6, 8 or 10 characters in either case, each within its alphabet:
// A-R, A-S (as the check of a typed locator accepts), 0-9, 0-9, A-X, A-X, 0-9, 0-9, A-X, A-X.
bool isLocator(std::string_view text);
// Why a text is not such a locator ("character 6 of a locator is A to X"); empty when it is one.
std::string locatorFault(std::string_view text);

// The centre of the smallest square a locator gives (blanks around it ignored, either case): of the
// field for two characters, of the square for four, and so on, as the double nearest to it (so
// exactly where the centre has a finite binary fraction; QRA2LAT and QRA2LON, summing in the
// program's order, may differ from it in the last place). Nothing when the text is not a locator.
std::optional<GeoPoint> locatorCentre(std::string_view text);

}  // namespace zentrav
