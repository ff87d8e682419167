// What the receiver's sentences say, as the decoders (gps/sentences.h) leave it: the read-out's
// members (time, date, position as received and in decimal degrees, fix quality, satellites,
// altitude, speed, locator) and the sky (the satellites in view, the fix mode, the dilutions of
// precision, the course and the error estimates). A member that the receiver has not sent yet
// holds no value.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zentrav {

// The satellite systems, in the order the sky lists them.
enum class Gnss { GPS, SBAS, Galileo, BeiDou, QZSS, GLONASS, NavIC };
constexpr int kGnssCount = 7;
const char* gnssName(Gnss gnss);

struct Satellite {
    Gnss gnss = Gnss::GPS;
    int svid = 0;                 // the satellite's number within its system
    int prn = 0;                  // the number as the sentence gave it
    std::optional<int> elevation;  // degrees above the horizon, 0-90
    std::optional<int> azimuth;    // degrees from true north, 0-359
    std::optional<int> snr;        // dB-Hz; none while the satellite is not tracked
    bool used = false;             // in the fix (GSA)
};

// Error estimates of the position, in metres, one standard deviation (GST).
struct PositionErrors {
    std::optional<double> lat, lon, alt;
};

struct Sky {
    int mode = 0;  // 0 before any GSA, 1 no fix, 2 two-dimensional, 3 three-dimensional
    std::optional<double> pdop, hdop, vdop;
    std::optional<double> course;  // degrees from true north, over ground
    std::optional<PositionErrors> errors;  // none until a GST arrives
    std::vector<Satellite> satellites;     // sorted by system, then number
};

// What the last GGA said of its position. Qualities 1 to 5 (GPS, differential, PPS, RTK fixed
// and float) are fixes; 6 (dead reckoning) is an estimated fix; 7 (manual input) and 8
// (simulation) are positions that are not fixes; 0 and empty position fields are no position.
enum class FixQuality { Unknown, None, Fix, Estimated, Manual, Simulated };

// The read-out's members as the Parts of the receiver name them, and the sky.
struct GpsFix {
    std::optional<std::string> cTime;         // UTC time hh:mm:ss
    std::optional<std::string> cDate;         // UTC date dd/mm/yy
    std::optional<std::string> cLat, cLong;   // position fields as received
    std::optional<std::string> cNS, cEW;      // hemisphere fields as received
    double nLat = 0, nLong = 0;               // decimal degrees, south and west negative
    std::optional<std::string> cLoc;          // locator of (nLat, nLong)
    std::string cFix;                         // fix quality as received ("0" no fix)
    std::optional<std::string> cSats;         // satellites in use as received
    std::optional<std::string> cAlt;          // altitude as received
    std::optional<std::string> cSpeed;        // speed in km/h as text
    Sky sky;

    FixQuality quality = FixQuality::Unknown;  // of the last GGA
    bool rmcVoid = false;                      // the last RMC said "V": no valid fix
    // A fix is held: the last GGA had a position of quality 1 to 6 and the last RMC did not say
    // "V". Only then is a position logged or marked.
    bool fixHeld() const {
        return (quality == FixQuality::Fix || quality == FixQuality::Estimated) && !rmcVoid;
    }
    // The position members hold a position the receiver gave (of any quality but none).
    bool hasPosition = false;
};

}  // namespace zentrav
