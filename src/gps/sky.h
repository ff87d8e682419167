// SPDX-License-Identifier: GPL-3.0-or-later
// The sky: the satellites in view with their signals and which of them are in the fix, the fix
// mode, the dilutions of precision, the course and the error estimates, put together from the
// receiver's GSV, GSA, VTG and GST sentences (and the course of RMC) as the decoders
// (gps/sentences.h) hand them over.
//
// Satellites in view (GSV) come in a cycle of messages per talker and, from NMEA 4.10 on, per
// signal ("$GPGSV,3,1,11,...", "$GPGSV,3,2,11,...", "$GPGSV,3,3,11,..."). The messages of a cycle
// are gathered in order; the cycle replaces what that talker's signal said before only when its
// last message comes. A cycle with a message missing, out of order or of another total is thrown
// away, a message repeated at once is taken once, so half a cycle is never part of the sky. A
// satellite heard on several signals is one entry, with its strongest signal.
//
// Satellites in the fix (GSA) are kept per system: a GSA replaces the sets of the systems it
// speaks for (by its NMEA 4.10 system ID, else by its talker, else, for a GN talker, by the
// numbers it holds); several GSA in a row for the same systems within one fix (more than twelve
// satellites of one system) add up.
//
// Aging: the sky follows the sentences, not the clock, so that a recording replayed line by line
// and a live receiver show the same sky. A fix is a distinct UTC time of GGA or RMC; a cycle that
// has not been renewed while five fixes went by is dropped, and so is a system's set of satellites
// in the fix that no GSA renewed meanwhile.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zentrav {

// The satellite systems, in the order the sky lists them.
enum class Gnss : std::uint8_t { GPS, SBAS, Galileo, BeiDou, QZSS, GLONASS, NavIC };
constexpr int kGnssCount = 7;
// "GPS", "SBAS", "Galileo", "BeiDou", "QZSS", "GLONASS", "NavIC".
const char* gnssName(Gnss gnss);

struct Satellite {
    Gnss gnss = Gnss::GPS;
    int svid = 0;                  // the satellite's number within its system
    int prn = 0;                   // the number as the sentence gave it
    std::optional<int> elevation;  // degrees above the horizon, 0-90
    std::optional<int> azimuth;    // degrees from true north, 0-359
    std::optional<int> snr;        // dB-Hz; none while the satellite is not tracked
    bool used = false;             // in the fix (GSA)
    bool operator==(const Satellite&) const = default;
};

// Error estimates of the position, in metres, one standard deviation (GST).
struct PositionErrors {
    std::optional<double> lat, lon, alt;
    bool operator==(const PositionErrors&) const = default;
};

struct Sky {
    int mode = 0;  // 0 before any GSA, 1 no fix, 2 two-dimensional, 3 three-dimensional
    std::optional<double> pdop, hdop, vdop;
    std::optional<double> course;          // degrees from true north, over ground
    std::optional<PositionErrors> errors;  // none until a GST arrives
    // A GSV cycle is held: `satellites` says what is in view, an empty list being no satellite at
    // all. False before the first cycle and once every cycle has aged away.
    bool satellitesSent = false;
    std::vector<Satellite> satellites;  // sorted by system, then number
    int used = 0;                       // satellites in the fix (GSA), in view or not
    bool operator==(const Sky&) const = default;
};

// Who sent a sentence: the first two characters of its address. GB and BD are both BeiDou.
enum class Talker : std::uint8_t { GP, GL, GA, GB, GQ, GI, GN, Other };
Talker talkerOf(std::string_view address);

struct SatelliteId {
    Gnss gnss;
    int svid;
    bool operator==(const SatelliteId&) const = default;
};

// The satellite a sentence of `talker` means by `prn`; `systemId` is a GSA's NMEA 4.10 system ID
// (1 GPS, 2 GLONASS, 3 Galileo, 4 BeiDou, 5 QZSS, 6 NavIC; 0 none), which then decides instead of
// the talker. Nothing for a number that names no satellite, or that two systems share there.
//
//   talker (or system ID)   NMEA number          system    svid
//   GP, GN (1)              1-32                 GPS       the number
//                           33-64                SBAS      number + 87 (PRN 120-151)
//                           152-158              SBAS      the number (u-blox extended)
//                           193-202              QZSS      number - 192
//   GN                      65-96                GLONASS   number - 64
//                           301-336              Galileo   number - 300 (NMEA 4.0 extended)
//                           211-246              Galileo   number - 210 (u-blox), but not 211-237
//                           401-463              BeiDou    number - 400 (NMEA 4.0 extended)
//                           201-263              BeiDou    number - 200, but not 211-237
//   GL (2)                  65-96                GLONASS   number - 64 (the slot)
//   GA (3)                  1-36                 Galileo   the number
//                           301-336, 211-246     Galileo   number - 300, number - 210
//   GB, BD (4)              1-63                 BeiDou    the number
//                           401-463, 201-263     BeiDou    number - 400, number - 200
//   GQ (5)                  1-10                 QZSS      the number
//                           193-202              QZSS      number - 192
//   GI (6)                  1-14                 NavIC     the number
// A GP talker (or system ID 1) also names SBAS and QZSS satellites by their ranges; a GN talker
// without a system ID, any system by its range. 211-237 is Galileo for some receivers and BeiDou
// for others: only a GA or GB talker (or a system ID) tells which.
std::optional<SatelliteId> satelliteOf(Talker talker, int prn, int systemId = 0);

// One satellite of a GSV message as sent; -1 for a field left empty.
struct SatelliteInView {
    int prn = 0;
    int elevation = -1;
    int azimuth = -1;
    int snr = -1;
};

class SkyAssembly {
public:
    static constexpr int kAgingFixes = 5;      // fixes a cycle or a used set lasts without renewal
    static constexpr int kMostMessages = 16;   // messages of one GSV cycle (NMEA: 9)
    static constexpr int kCycleSatellites = 4 * kMostMessages;

    // The sky as the sentences left it (the satellites put together when first asked after a
    // change).
    const Sky& sky() const;

    // A GGA or RMC with its UTC time field ("123519", "123519.00"): a new time is a new fix.
    void fixTime(std::string_view utc);
    // Message `number` of `total` of a talker's GSV cycle for `signal` (0 before NMEA 4.10).
    void gsv(Talker talker, int total, int number, int signal, std::span<const SatelliteInView> satellites);
    // A GSA: the fix mode (none when the field held no 1, 2 or 3), the dilutions, the numbers of
    // the satellites in the fix, and the system ID (0 none).
    void gsa(Talker talker, int systemId, std::optional<int> mode, std::optional<double> pdop,
             std::optional<double> hdop, std::optional<double> vdop, std::span<const int> prns);
    void course(std::optional<double> degrees);
    void errors(const PositionErrors& errors);

private:
    struct Entry {  // one satellite of a cycle, compact
        std::uint16_t prn;
        Gnss gnss;
        std::uint8_t svid;
        std::int8_t elevation;  // -1 none
        std::int8_t snr;        // -1 none
        std::int16_t azimuth;   // -1 none
    };
    struct Cycle {
        Talker talker;
        int signal;
        bool held = false;
        std::uint64_t heldFix = 0;  // the fix count when it was last renewed
        int heldCount = 0;
        std::array<Entry, kCycleSatellites> heldSatellites;
        int pendingTotal = 0;  // 0: no cycle under way
        int pendingNext = 0;   // the number of the message that must come next
        int pendingCount = 0;
        std::array<Entry, kCycleSatellites> pending;
    };

    Cycle& cycleOf(Talker talker, int signal);
    void age();
    void compose() const;

    std::vector<Cycle> cycles_;
    // Satellites in the fix per system: bit n stands for the svid whose bit is n (svidBit).
    std::array<std::uint64_t, kGnssCount> used_{};
    std::array<std::uint64_t, kGnssCount> usedFix_{};
    int lastGsaKey_ = -1;            // what the last GSA spoke for, to add up a run of them
    std::uint64_t lastGsaFix_ = 0;

    std::uint64_t fixes_ = 0;        // distinct fix times seen
    std::array<char, 16> lastTime_{};
    std::size_t lastTimeSize_ = 0;
    bool timeSeen_ = false;

    mutable Sky sky_;
    mutable bool stale_ = false;     // sky_.satellites no longer says what the cycles hold
};

struct GpsFix;

// The satellites in use as the last GGA gave them, as a count (0 to 999).
int satellitesInUse(const GpsFix& fix);

// The GPS screen's words for the sky, program text (Windows-1252):
//   with a fix:      "3D \xb7 HDOP 0.9 \xb7 9/23 sat"   (mode, HDOP, in the fix / in view)
//   without a fix:   "0 sat en vista"                  nothing in view: no sky (indoors, no antenna)
//                    "12 en vista, 5 con se\xf1al"        satellites in view, some already heard
//                    "Sin fix"                          a receiver that sends no GSV
// Parts the receiver has not sent are left out ("Fix \xb7 8 sat" from GGA alone).
std::string skyWords(const GpsFix& fix);

}  // namespace zentrav
