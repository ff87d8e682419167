// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/convlatlon.h"

#include <algorithm>

#include "core/text.h"
#include "geo/angles.h"
#include "geo/geopoint.h"
#include "geo/locator.h"
#include "kit/dialog.h"
#include "kit/maskededit.h"
#include "kit/messagebox.h"

namespace zentrav {

namespace {

constexpr const char* kDegrees = "999";
// Longitudes run from -180 to 180: four places, a minus sign taking one.
constexpr const char* kLongitudeDegrees = "9999";
constexpr const char* kSeconds = "99.99";
constexpr const char* kLatitude = "999.999999";
constexpr const char* kLongitude = "9999.999999";
constexpr const char* kLocator = "!!99!!";
constexpr int kLocatorLength = 6;
constexpr int kSecondsDecimals = 2;  // as the seconds' field shows them

// A value beyond its range is refused with a stop box in these words, and the focus stays.
constexpr const char* kLatitudeOutOfRange = "Latitud fuera de rango (-90 a 90)";
constexpr const char* kLongitudeOutOfRange = "Longitud fuera de rango (-180 a 180)";
constexpr const char* kMinutesOutOfRange = "Minutos fuera de rango (0 a 59)";
constexpr const char* kSecondsOutOfRange = "Segundos fuera de rango (0 a 59.99)";

// Minutes and seconds of arc: from 0 up to, not including, 60 (a typed -0 counts as 0).
constexpr double kSixty = 60;
bool belowSixty(const Number& n) { return n.value() >= 0 && n.value() < kSixty; }

}  // namespace

ConvLatLon::ConvLatLon(Messages& messages)
    : nLatGra(Number::whole(39)), nLatMin(Number::whole(26)), nLatSeg(Number::whole(15)),
      nLonGra(Number::whole(2)), nLonMin(Number::whole(47)), nLonSeg(Number::whole(30)),
      // The locator is not computed at opening: its field starts blank.
      cLoc(kLocatorLength, ' '), messages_(messages), dialog_(std::make_unique<Dialog>(QStringLiteral("CNVLATLON"))) {
    nLat = Number::computed(GRA2DEC(nLatGra, nLatMin, nLatSeg));
    nLon = Number::computed(GRA2DEC(nLonGra, nLonMin, nLonSeg));

    Dialog& d = *dialog_;
    const struct {
        int id;
        Number* value;
        const char* picture;
        bool (ConvLatLon::*leave)(int id);
    } numbers[] = {
        {kLatGra, &nLatGra, kDegrees, &ConvLatLon::leaveLatitude},
        {kLatMin, &nLatMin, kDegrees, &ConvLatLon::leaveLatitude},
        {kLatSeg, &nLatSeg, kSeconds, &ConvLatLon::leaveLatitude},
        {kLonGra, &nLonGra, kLongitudeDegrees, &ConvLatLon::leaveLongitude},
        {kLonMin, &nLonMin, kDegrees, &ConvLatLon::leaveLongitude},
        {kLonSeg, &nLonSeg, kSeconds, &ConvLatLon::leaveLongitude},
        {kLat, &nLat, kLatitude, &ConvLatLon::leaveDecimals},
        {kLon, &nLon, kLongitude, &ConvLatLon::leaveDecimals},
    };
    for (const auto& n : numbers) {
        d.edit(n.id)->bindNumber(*n.value, n.picture);
        d.edit(n.id)->onLeave([this, leave = n.leave, id = n.id] { return (this->*leave)(id); });
    }
    d.edit(kLoc)->bindText(cLoc, kLocator);
    d.edit(kLoc)->onLeave([this] { return leaveLocator(); });
    // "C&alcular" has no action of its own: taking the focus, it makes the field being edited
    // run its action. "&Cancelar" closes the dialog (the kit's cancel command).
}

ConvLatLon::~ConvLatLon() = default;

void ConvLatLon::refresh(int id) { dialog_->edit(id)->refresh(); }

bool ConvLatLon::refuse(const char* text) {
    messages_.stop(text);
    return false;
}

// Minutes and seconds are checked in their own fields, before the angle they make.
bool ConvLatLon::partInRange(int id) {
    if (id == kLatMin || id == kLonMin)
        return belowSixty(id == kLatMin ? nLatMin : nLonMin) || refuse(kMinutesOutOfRange);
    if (id == kLatSeg || id == kLonSeg)
        return belowSixty(id == kLatSeg ? nLatSeg : nLonSeg) || refuse(kSecondsOutOfRange);
    return true;
}

// A position beyond the earth is refused in the field being left: nothing is computed from it, so
// every other field keeps what it showed, and the focus stays for the value to be put right.
bool ConvLatLon::leaveLatitude(int id) {
    if (!partInRange(id)) return false;
    const double lat = GRA2DEC(nLatGra, nLatMin, nLatSeg);
    if (!validLatitude(lat)) return refuse(kLatitudeOutOfRange);
    nLat = Number::computed(lat);
    cLoc = positionLocator(nLat.value(), nLon.value());
    refresh(kLat);
    refresh(kLoc);
    return true;
}

bool ConvLatLon::leaveLongitude(int id) {
    if (!partInRange(id)) return false;
    const double lon = GRA2DEC(nLonGra, nLonMin, nLonSeg);
    if (!validLongitude(lon)) return refuse(kLongitudeOutOfRange);
    nLon = Number::computed(lon);
    cLoc = positionLocator(nLat.value(), nLon.value());
    refresh(kLon);
    refresh(kLoc);
    return true;
}

// Degrees, minutes and seconds as the three fields show them together: seconds that round to
// 60.00 show as the next minute.
void ConvLatLon::degreesFromDecimals() {
    const RoundedDms lat = roundedDms(nLat.value(), kSecondsDecimals);
    nLatGra = lat.degrees;
    refresh(kLatGra);
    nLatMin = lat.minutes;
    refresh(kLatMin);
    nLatSeg = lat.seconds;
    refresh(kLatSeg);
    const RoundedDms lon = roundedDms(nLon.value(), kSecondsDecimals);
    nLonGra = lon.degrees;
    refresh(kLonGra);
    nLonMin = lon.minutes;
    refresh(kLonMin);
    nLonSeg = lon.seconds;
    refresh(kLonSeg);
}

bool ConvLatLon::leaveDecimals(int id) {
    if (id == kLat && !validLatitude(nLat.value())) return refuse(kLatitudeOutOfRange);
    if (id == kLon && !validLongitude(nLon.value())) return refuse(kLongitudeOutOfRange);
    degreesFromDecimals();
    cLoc = positionLocator(nLat.value(), nLon.value());
    refresh(kLoc);
    return true;
}

// The typed locator is checked like the distance screen's: a blank field changes nothing, a wrong
// one is refused with "Locator erroneo", and a square or field (4 or 2 characters) stands for the
// subsquare it is completed to. The field keeps the text as typed.
//
// Only a locator the user typed moves the position: passing through the field leaves every value
// as it is (the computed locator stands for the centre of its subsquare, not for the position).
// Latitude field S, which the check accepts, is the north pole's own: the centres of its squares
// lie beyond the pole, and the only point of the earth in them is the pole.
bool ConvLatLon::leaveLocator() {
    if (!dialog_->edit(kLoc)->userChanged()) return true;
    if (EMPTY(cLoc)) return true;
    if (!CHKLOC(cLoc, messages_)) return false;
    const std::string locator = completeLocator(cLoc);
    nLat = Number::computed(std::min(QRA2LAT(locator), kMaxLatitudeDeg));
    refresh(kLat);
    nLon = Number::computed(QRA2LON(locator));
    refresh(kLon);
    degreesFromDecimals();
    return true;
}

void CONVLATLON() {
    ConvLatLon screen(programMessages());
    screen.dialog().run();
}

}  // namespace zentrav
