#include "screens/convlatlon.h"

#include <cmath>

#include "core/text.h"
#include "geo/angles.h"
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
constexpr double kSixty = 60;

// Degrees, minutes and seconds of an angle as the three fields show them together: the seconds are
// rounded to their field's two decimals first, and a full 60 is carried into the minutes and on
// into the degrees (away from zero, the sign kept), so that 39.449999 shows 39 27 0.00, never
// 39 26 60.00.
struct ShownDms {
    Number degrees, minutes, seconds;
};
ShownDms shownDms(double angle) {
    ShownDms d{DEC2GRA(angle), DEC2MIN(angle), ROUND(DEC2SEC(angle), kSecondsDecimals)};
    if (d.seconds.value() >= kSixty) {
        d.seconds = ROUND(d.seconds - Number::whole(kSixty), kSecondsDecimals);
        d.minutes = d.minutes + Number::whole(1);
    }
    if (d.minutes.value() >= kSixty) {
        d.minutes = d.minutes - Number::whole(kSixty);
        const double away = std::signbit(d.degrees.value()) ? -1 : 1;
        d.degrees = Number::whole(d.degrees.value() + away);
    }
    return d;
}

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
        bool (ConvLatLon::*leave)();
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
        d.edit(n.id)->onLeave([this, leave = n.leave] { return (this->*leave)(); });
    }
    d.edit(kLoc)->bindText(cLoc, kLocator);
    d.edit(kLoc)->onLeave([this] { return leaveLocator(); });
    // "C&alcular" has no action of its own: taking the focus, it makes the field being edited
    // run its action. "&Cancelar" closes the dialog (the kit's cancel command).
}

ConvLatLon::~ConvLatLon() = default;

void ConvLatLon::refresh(int id) { dialog_->edit(id)->refresh(); }

bool ConvLatLon::leaveLatitude() {
    nLat = Number::computed(GRA2DEC(nLatGra, nLatMin, nLatSeg));
    cLoc = CALLOC(nLat.value(), nLon.value());
    refresh(kLat);
    refresh(kLoc);
    return true;
}

bool ConvLatLon::leaveLongitude() {
    nLon = Number::computed(GRA2DEC(nLonGra, nLonMin, nLonSeg));
    cLoc = CALLOC(nLat.value(), nLon.value());
    refresh(kLon);
    refresh(kLoc);
    return true;
}

void ConvLatLon::degreesFromDecimals() {
    const ShownDms lat = shownDms(nLat.value());
    nLatGra = lat.degrees;
    refresh(kLatGra);
    nLatMin = lat.minutes;
    refresh(kLatMin);
    nLatSeg = lat.seconds;
    refresh(kLatSeg);
    const ShownDms lon = shownDms(nLon.value());
    nLonGra = lon.degrees;
    refresh(kLonGra);
    nLonMin = lon.minutes;
    refresh(kLonMin);
    nLonSeg = lon.seconds;
    refresh(kLonSeg);
}

bool ConvLatLon::leaveDecimals() {
    degreesFromDecimals();
    cLoc = CALLOC(nLat.value(), nLon.value());
    refresh(kLoc);
    return true;
}

// The typed locator is checked like the distance screen's: a blank field changes nothing, a wrong
// one is refused with "Locator erroneo", and a square or field (4 or 2 characters) stands for the
// subsquare it is completed to. The field keeps the text as typed.
//
// Only a locator the user typed moves the position: passing through the field leaves every value
// as it is (the computed locator stands for the centre of its subsquare, and a position off the
// locator grid, such as a longitude of 180, computes one that would be refused).
bool ConvLatLon::leaveLocator() {
    if (!dialog_->edit(kLoc)->userChanged()) return true;
    if (EMPTY(cLoc)) return true;
    if (!CHKLOC(cLoc, messages_)) return false;
    const std::string locator = completeLocator(cLoc);
    nLat = Number::computed(QRA2LAT(locator));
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
