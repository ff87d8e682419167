#include "gps/tgps.h"

#include "core/number.h"
#include "core/text.h"
#include "geo/locator.h"
#include "gps/nmea.h"
#include "serial/comport.h"

namespace zentrav {

namespace {

constexpr int kGgaFields = 10;  // tokens 1 (name) to 10 (altitude)
constexpr int kRmcFields = 10;  // tokens 1 (name) to 10 (date)

// Knots to km/h as the receiver has always converted them: 1.85, written with two decimals, so
// that the speed text shows two decimals more than the received field.
const Number kKnotsToKmh = Number::literal(1.85, 2);

// Characters a to a + n - 1 (counted from 1) as far as the text reaches.
std::string_view part(std::string_view text, std::size_t a, std::size_t n) {
    return a - 1 < text.size() ? text.substr(a - 1, n) : std::string_view();
}

void assign(std::optional<std::string>& member, std::string_view value) {
    if (member) member->assign(value);
    else member.emplace(value);
}

// "hh" sep "mm" sep "ss" from the first six characters of a field (fewer when it is shorter).
void assignTriple(std::optional<std::string>& member, std::string_view field, char sep) {
    std::string& text = member ? *member : member.emplace();
    text.assign(part(field, 1, 2));
    text += sep;
    text.append(part(field, 3, 2));
    text += sep;
    text.append(part(field, 5, 2));
}

// Degrees of `degreeDigits` characters, then seven characters of minutes.
double decimalDegrees(std::string_view field, std::size_t degreeDigits, bool negative) {
    const double degrees = VAL(part(field, 1, degreeDigits)).value();
    const double minutes = VAL(part(field, degreeDigits + 1, 7)).value();
    return (degrees + divide(minutes, 60)) * (negative ? -1 : 1);
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

TGps::TGps(const GpsPlatform& platform) : platform_(platform) {
    oWnd = &platform_.timers;
    oTimer = platform_.timers.createTimer(kGpsTickMs, [this] { LeeNMEA(); });
}

TGps::~TGps() { End(); }

bool TGps::Conecta(int port) {
    if (!oTimer) return false;  // ended: no timer would read the port
    if (portOpen_) closePort();  // a second connect replaces the port instead of leaking it
    nHdlCom = OPENCOM(platform_.messages, port, kGpsBaud);
    if (*nHdlCom < 0) {
        lGps = false;
        CMsgErr = "FALLO AL ABRIR EL COM:" + STR(Number::withAttributes(port, true, 2, 0));
    } else {
        portOpen_ = true;
        CMsgErr = "PUERTO ABIERTO";
        lGps = true;
        oTimer->start();
    }
    return lGps;
}

bool TGps::Connect() const { return nHdlCom && *nHdlCom > 0; }

void TGps::Desconecta() {
    platform_.cursors.setCursor(SystemCursor::Wait);
    if (oTimer) oTimer->stop();
    closePort();
    lGps = false;
    CMsgErr = "DESCONECTADO DEL GPS";
    platform_.cursors.setCursor(SystemCursor::SizeWE);
}

void TGps::End() {
    if (oTimer) {
        oTimer->stop();
        oTimer.reset();
    }
    closePort();
}

void TGps::closePort() {
    // The pending read goes first: nothing may touch the descriptor once it is closed.
    platform_.waiter.cancel();
    if (!portOpen_) return;
    portOpen_ = false;
    COMCLOSE(*nHdlCom);
}

void TGps::LeeNMEA() {
    if (oTimer) oTimer->stop();
    // A closed port's number may already belong to another file: read no descriptor then.
    const int handle = portOpen_ ? *nHdlCom : -1;
    platform_.waiter.read(handle, kGpsReadBytes, kComReadTimeoutMs, [this](std::string text) { receive(text); });
}

void TGps::receive(std::string_view text) {
    if (text.empty()) {
        ++nRetry;
        if (nRetry > kGpsRetryLimit) {
            lGps = false;
            CMsgErr = "PERDIDA CONEXION";
        }
    } else {
        nRetry = 0;
        std::string_view pieces[kGpsPieces];
        splitTokens(text, '$', pieces, kGpsPieces);
        for (int k = 0; k < kGpsPieces; ++k) assign(aNMEA[k], pieces[k]);
        // The newest position sentence decides: when its checksum fails, nothing is decoded.
        for (int k = kGpsPieces - 1; k >= 0; --k) {
            const std::string_view piece = pieces[k];
            const bool gga = startsWith(piece, "GPGGA");
            if (!gga && !startsWith(piece, "GPRMC")) continue;
            if (CHKSUM(piece)) {
                assign(cNMEA, piece);
                if (gga) GPGGA(piece);
                else GPRMC(piece);
            }
            break;
        }
    }
    if (oTimer) oTimer->start();
}

// $GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47
//   token 2 time hhmmss(.ss), 3 latitude ddmm.mmmm, 4 N/S, 5 longitude dddmm.mmmm, 6 E/W,
//   7 fix quality, 8 satellites in use, 9 dilution (not read), 10 altitude (its unit not read).
// Only seven characters of minutes are read: 07.03812 is taken as 7.0381.
void TGps::GPGGA(std::string_view piece) {
    // From the first fix sentence on, computed numbers carry six decimals for the rest of the run.
    setDecimalsSetting(6);
    std::string_view f[kGgaFields];
    splitTokens(piece, ',', f, kGgaFields);
    assignTriple(cTime, f[1], ':');
    assign(cLat, f[2]);
    assign(cNS, f[3]);
    assign(cLong, f[4]);
    assign(cEW, f[5]);
    cFix.assign(f[6]);
    assign(cSats, f[7]);
    assign(cAlt, f[9]);
    nLat = decimalDegrees(*cLat, 2, startsWith(*cNS, "S"));
    nLong = decimalDegrees(*cLong, 3, startsWith(*cEW, "W"));
    cLoc = CALLOC(nLat, nLong);
    lGps = true;
    CMsgErr = "OK";
}

// $GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A
//   token 8 speed over ground in knots, 10 date ddmmyy; time, status, position and course are
//   not read.
void TGps::GPRMC(std::string_view piece) {
    std::string_view f[kRmcFields];
    splitTokens(piece, ',', f, kRmcFields);
    assignTriple(cDate, f[9], '/');
    cSpeed = ALLTRIM(STR(VAL(f[7]) * kKnotsToKmh));
    lGps = true;
    CMsgErr = "OK";
}

}  // namespace zentrav
