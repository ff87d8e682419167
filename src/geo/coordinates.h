// SPDX-License-Identifier: GPL-3.0-or-later
// Positions written in the forms users meet on maps, receivers and web pages, read from one text
// and written in all of them:
//
//   angles   two angles, decimal or degrees-minutes-seconds: "39.4375 -2.79", "48°51'29.5\"N
//            2°17'40.2\"E", "N 48° 51.502 E 002° 17.669", "40:38:23N, 073:46:44W", "39d26m15s 2d47m30s"
//   locator  2 to 10 characters, the centre of the smallest square given: "JN18du", "JN18DU46WQ";
//            in latitude field S, the north pole's own, the pole
//   utm      zone and hemisphere (or latitude band), easting, northing: "31N 448251 5411932";
//            UPS without a zone: "N 2426774 1530126"
//   mgrs     a Military Grid Reference System reference: "31UDQ4825111932", "18S UJ 23371 06519"
//   geo      a geo: URI (RFC 5870): "geo:40.4168,-3.7038", "geo:48.201,16.3695,183;crs=wgs84;u=40"
//
// Grids and ellipsoid are WGS84. The angles are decoded by GeographicLib's reader of
// degrees-minutes-seconds; the grids by its UTM/UPS and MGRS conversions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "geo/geopoint.h"

namespace zentrav {

enum class PositionForm { Angles, Locator, Utm, Mgrs, GeoUri };

// "angles", "locator", "utm", "mgrs" or "geo".
std::string formName(PositionForm form);

struct PositionReading {
    // Latitude in [-90, 90], longitude brought into [-180, 180); nothing when the text is none of
    // the forms.
    std::optional<GeoPoint> position;
    PositionForm form = PositionForm::Angles;
    std::string error;  // why the text is no position: one line, in English
};

// Reads one position from a text as pasted (UTF-8; a lone byte 176 or 186 also counts as a degree
// sign). Angles:
//   - degrees, minutes and seconds marked with d ° º ˚, ' ′ ’ m, " ″ ” s or two primes of any
//     form ('' ′′ ’’), or separated by colons; the last mark may be left out (48°51.5 is
//     48°51.5'); only the last part may have decimals;
//   - a hemisphere letter N S E W before or after each angle (either case; a lower-case s right
//     after the seconds of an angle that has minutes is the seconds mark); without letters the
//     latitude comes first; a sign instead of S or W;
//   - between the angles a comma, a semicolon, a slash or blanks; with a comma (semicolon, slash)
//     each side is one angle, and numbers that only blanks separate are its degrees, minutes and
//     seconds ("48 51 24 N, 2 21 3 E"); so are they when a letter stands before each angle or
//     after each ("N40 25.008 W3 42.228", "48 51 24 N 2 21 3 E");
//   - decimal commas: when blanks, a semicolon or a slash separate the numbers, a comma between
//     two digits is a decimal comma ("40,4168 -3,7038", "40,4168;-3,7038"); in a text of numbers
//     and commas alone, the comma that can separate two numbers does ("40,4168,-3,7038"); a text
//     that reads as two positions is refused, both named ("10,5,20": 10.5 20 or 10 5.2);
//   - a decimal angle may have an exponent ("1e-12"), read as the number and never as east;
//   - latitude within [-90, 90], longitude within [-180, 360].
// UTM: a letter N or S after the zone is the hemisphere; any other letter C-X is the latitude
// band, and the northing must fall in it. UPS: N or S, or the polar letters A, B (south), Y, Z
// (north). MGRS: one word, or its parts separated by blanks; a reference stands for the centre of
// its square, as a locator does. geo: URIs: latitude, longitude (within [-180, 180]) and an
// altitude that is not read; parameters crs (wgs84 only), u and any other.
PositionReading readPosition(std::string_view text);

// A UTM or UPS grid reference; zone 0 is UPS.
struct UtmReference {
    int zone = 0;
    bool north = true;
    double easting = 0;   // metres
    double northing = 0;  // metres
};

// A position in every form.
struct PositionForms {
    GeoPoint position;
    std::string dms;  // program text (byte 176 for the degree sign), seconds to 0.0001": 48°51'29.5"N 002°17'40.2"E
    std::string locator6, locator8, locator10;
    UtmReference utm;
    std::string utmText;  // whole metres, rounded: "31N 448251 5411932", "N 2426774 1530126"
    std::string mgrs;     // at 1 m (truncated, as MGRS names the square that holds the point)
};

// Every form of a position as readPosition gives it (latitude in [-90, 90]).
PositionForms formsOf(GeoPoint position);

}  // namespace zentrav
