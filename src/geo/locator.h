// SPDX-License-Identifier: GPL-3.0-or-later
// The six-character Maidenhead locator: position to locator, locator to the centre of its
// subsquare, and the check of a typed locator.
//
//   position  meaning              characters          step      counted from
//   1         longitude field      A-R (S for +180)    20 deg    -180
//   2         latitude field       A-R (S for +90)     10 deg    -90
//   3         longitude square     0-9                 2 deg     west edge of the field
//   4         latitude square      0-9                 1 deg     south edge of the field
//   5         longitude subsquare  A-X                 5'        west edge of the square
//   6         latitude subsquare   A-X                 2.5'      south edge of the square
#pragma once

#include <string>
#include <string_view>

#include "core/messages.h"

namespace zentrav {

// Locator of a position (decimal degrees, latitude first). Every step truncates with INT; a point
// on a boundary belongs to the square north or east of it. A latitude of +90 gives S in position
// 2 and a longitude of +180 S in position 1, the letters beyond the grid's last field. A position
// off the earth (beyond +-90 or +-180, or not a number) has no locator: six blanks, never a text
// that only looks like one.
std::string CALLOC(double lat, double lon);

// The locator a position on the earth is shown with: CALLOC's, except on the antimeridian, which
// takes the locator of -180 (the same meridian, where field A begins) instead of a first letter S
// that the check refuses. Six blanks off the earth, as CALLOC.
std::string positionLocator(double lat, double lon);

// Latitude and longitude of the centre of the subsquare, read from the character codes of
// positions 2, 4, 6 and 1, 3, 5 (a missing character has code 0). Nothing is checked.
double QRA2LAT(std::string_view locator);
double QRA2LON(std::string_view locator);

// True when the typed text is acceptable: blank, or (upper-cased, trimmed and completed: 2
// characters get "55LL", 4 get "LL") a locator with A-R, A-S, 0-9, 0-9, A-X, A-X. Otherwise shows
// the stop box "Locator erroneo" once and returns false. The caller's text never changes.
bool CHKLOC(std::string_view text, Messages& messages);

// Upper case, trimmed and completed as for computing: 2 characters get "55LL", 4 get "LL",
// other lengths stay as they are.
std::string completeLocator(std::string_view text);

}  // namespace zentrav
