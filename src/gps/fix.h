// SPDX-License-Identifier: GPL-3.0-or-later
// What the receiver's sentences say, as the decoders (gps/sentences.h) leave it: the read-out's
// members (time, date, position as received and in decimal degrees, fix quality, satellites,
// altitude, speed, locator) and the sky (the satellites in view, the fix mode, the dilutions of
// precision, the course and the error estimates). A member that the receiver has not sent yet
// holds no value.
#pragma once

#include <optional>
#include <string>

#include "gps/sky.h"

namespace zentrav {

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

    // The sky (gps/sky.h): the satellites in view and in the fix, the fix mode, the dilutions of
    // precision, the course and the error estimates, as the GSV, GSA, VTG, GST and RMC sentences
    // left them.
    const Sky& sky() const { return skyAssembly.sky(); }
    SkyAssembly skyAssembly;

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
