#include "screens/convlatlon.h"

#include "core/text.h"
#include "geo/angles.h"
#include "geo/locator.h"
#include "kit/dialog.h"
#include "kit/maskededit.h"
#include "kit/messagebox.h"

namespace zentrav {

namespace {

constexpr const char* kDegrees = "999";
constexpr const char* kSeconds = "99.99";
constexpr const char* kLatitude = "999.999999";
constexpr const char* kLongitude = "9999.999999";
constexpr const char* kLocator = "!!99!!";
constexpr int kLocatorLength = 6;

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
        {kLonGra, &nLonGra, kDegrees, &ConvLatLon::leaveLongitude},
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
    nLatGra = DEC2GRA(nLat.value());
    refresh(kLatGra);
    nLatMin = DEC2MIN(nLat.value());
    refresh(kLatMin);
    nLatSeg = DEC2SEC(nLat.value());
    refresh(kLatSeg);
    nLonGra = DEC2GRA(nLon.value());
    refresh(kLonGra);
    nLonMin = DEC2MIN(nLon.value());
    refresh(kLonMin);
    nLonSeg = DEC2SEC(nLon.value());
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
bool ConvLatLon::leaveLocator() {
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
