// SPDX-License-Identifier: GPL-3.0-or-later
#include "gps/sentences.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/bytewords.h"
#include "core/number.h"
#include "core/text.h"
#include "geo/geopoint.h"
#include "geo/locator.h"

namespace zentrav {

namespace {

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

// The value VAL gives a text, without the display attributes of its Number: blanks, a sign, digits
// with at most one point, up to the first other character. Up to 15 digits (and 22 decimals) the
// digits are an exact whole number and one division by an exact power of ten rounds as VAL does;
// longer numbers go through VAL itself.
double valueOf(std::string_view text) {
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr int kExactDigits = 15;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::uint64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            ++digits;
            decimals += point;
            if (digits > kExactDigits) return VAL(text).value();
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return 0;  // nothing readable is 0, whatever sign came before it
    const double v = static_cast<double>(mantissa) / kPow10[decimals];
    return negative ? -v : v;
}

// Degrees of `degreeDigits` characters, then seven characters of minutes.
double decimalDegrees(std::string_view field, std::size_t degreeDigits, bool negative) {
    const double degrees = valueOf(part(field, 1, degreeDigits));
    const double minutes = valueOf(part(field, degreeDigits + 1, 7));
    return (degrees + divide(minutes, 60)) * (negative ? -1 : 1);
}

bool capital(char c) { return c >= 'A' && c <= 'Z'; }

// Token n, the last one without its checksum and line end.
std::string_view field(const SentenceFields& f, std::size_t n) { return n == f.count() ? f.lastWithoutChecksum() : f[n]; }

// A whole number of at most six digits; -1 for an empty or unreadable field (the sky's fields are
// never negative: a "-1" is as good as nothing).
int wholeField(std::string_view text) {
    constexpr std::size_t kMostDigits = 6;
    if (text.empty() || text.size() > kMostDigits) return -1;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A decimal number as written ("1.6", "084.4"): digits with at most one point, nothing else;
// nothing for an empty or unreadable field. Up to 15 digits the digits are an exact whole number
// and one division by an exact power of ten is the correctly rounded value; longer ones are read
// by the full conversion.
std::optional<double> decimalField(std::string_view text) {
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr int kExactDigits = 15;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
    bool point = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            ++digits;
            decimals += point;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0) return std::nullopt;
    if (digits <= kExactDigits) return static_cast<double>(mantissa) / kPow10[decimals];
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A one-digit hexadecimal field (NMEA 4.10's signal ID); -1 otherwise.
int hexField(std::string_view text) {
    if (text.size() != 1) return -1;
    const char c = text[0];
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// $GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47
//   token 2 time hhmmss(.ss), 3 latitude ddmm.mmmm, 4 N/S, 5 longitude dddmm.mmmm, 6 E/W,
//   7 fix quality, 8 satellites in use, 9 dilution (not read), 10 altitude (its unit not read).
// Only seven characters of minutes are read: 07.03812 is taken as 7.0381. Only an upper-case
// "S" or "W" at the start of a hemisphere field counts as south or west.
// $GPGGA,002153.000,,,,,0,00,,,M,,M,,*7A
//   no fix (quality 0, or empty position fields, or a position beyond the Earth): the time, the
//   quality and the satellites are taken, the position members keep the last position.
constexpr int kHighestQuality = 9;  // above simulation (8): no quality NMEA names

void decodeGga(const SentenceFields& f, GpsFix& fix) {
    // From the first fix sentence on, computed numbers carry six decimals for the rest of the run.
    setDecimalsSetting(6);
    assignTriple(fix.cTime, f[2], ':');
    fix.skyAssembly.fixTime(f[2]);
    fix.cFix.assign(f[7]);
    assign(fix.cSats, f[8]);
    // A quality beyond those NMEA names (a receiver's own code) is some kind of fix, as any above 0.
    const double q = valueOf(f[7]);
    const int quality = !(q > 0) ? 0 : q >= kHighestQuality ? kHighestQuality : static_cast<int>(q);
    const bool south = f[4].starts_with('S');
    const bool west = f[6].starts_with('W');
    const double lat = decimalDegrees(f[3], 2, south);
    const double lon = decimalDegrees(f[5], 3, west);
    const bool onEarth = positionInRange(lat, lon);
    if (quality <= 0 || f[3].empty() || f[5].empty() || !onEarth) {
        fix.quality = FixQuality::None;
        return;
    }
    fix.quality = quality == 6   ? FixQuality::Estimated
                  : quality == 7 ? FixQuality::Manual
                  : quality == 8 ? FixQuality::Simulated
                                 : FixQuality::Fix;
    assign(fix.cLat, f[3]);
    assign(fix.cNS, f[4]);
    assign(fix.cLong, f[5]);
    assign(fix.cEW, f[6]);
    assign(fix.cAlt, f[10]);
    fix.nLat = lat;
    fix.nLong = lon;
    // The locator of the position; at longitude 180 that of -180, the same meridian.
    fix.cLoc = positionLocator(fix.nLat, fix.nLong);
    fix.hasPosition = true;
}

// The speed text of a plain speed field (digits with at most one point: up to seven digits, four
// of them decimals) without going through the number rules, to the same text:
// ALLTRIM(STR(VAL(field) * 1.85)) shows the product with two decimals more than the field, and
// for such a field that is its exact value, digits * 185, which has at most ten significant
// digits. (The double product is within a few units of the 16th digit of that value, so rounding
// it to d + 2 decimals gives it exactly.) False for any other field.
bool speedText(std::string_view field, std::optional<std::string>& text) {
    constexpr std::size_t kMostDigits = 7;
    constexpr int kMostDecimals = 4;
    constexpr std::uint64_t kFactorHundredths = 185;
    std::uint64_t digits = 0;
    std::size_t count = 0;
    int decimals = 0;
    bool point = false;
    for (const char c : field) {
        if (c >= '0' && c <= '9') {
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            ++count;
            decimals += point;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (count > kMostDigits || decimals > kMostDecimals) return false;
    const int places = decimals + 2;
    char out[32];
    char* end = out + sizeof out;
    char* at = end;
    std::uint64_t product = digits * kFactorHundredths;
    for (int k = 0; k < places; ++k, product /= 10) *--at = static_cast<char>('0' + product % 10);
    *--at = '.';
    do {
        *--at = static_cast<char>('0' + product % 10);
        product /= 10;
    } while (product);
    std::string& s = text ? *text : text.emplace();
    s.assign(at, static_cast<std::size_t>(end - at));
    return true;
}

// $GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A
//   token 3 status (A valid, V no valid fix), 8 speed over ground in knots, 9 course over ground
//   from true north, 10 date ddmmyy; time and position are not read. With "V" neither the speed
//   nor the course is taken: the receiver has none.
void decodeRmc(const SentenceFields& f, GpsFix& fix) {
    assignTriple(fix.cDate, f[10], '/');
    fix.skyAssembly.fixTime(f[2]);
    fix.rmcVoid = f[3] == "V";
    if (fix.rmcVoid) return;
    if (!speedText(f[8], fix.cSpeed)) fix.cSpeed = ALLTRIM(STR(VAL(f[8]) * kKnotsToKmh));
    fix.skyAssembly.course(decimalField(f[9]));
}

// $GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74
//   token 2 messages in the cycle, 3 this message's number, 4 satellites in view (not read: the
//   cycle counts them), then four per satellite: its number, elevation, azimuth and SNR (empty
//   while it is not tracked). Four satellites a message, fewer in the last; a group with an empty
//   number is no satellite. Which system a number belongs to: gps/sky.h.
// $GAGSV,2,1,08,02,28,055,36,03,73,305,43,05,39,211,41,08,09,292,27,7*76
//   NMEA 4.10: after the last satellite, the signal ID (one hexadecimal digit: 7 is Galileo's
//   E1); each signal has a cycle of its own.
// $GPGSV,1,1,00*79
//   nothing in view.
void decodeGsv(const SentenceFields& f, GpsFix& fix) {
    constexpr std::size_t kFirstSatellite = 5;
    constexpr std::size_t kMostGroups = (SentenceFields::kMost - kFirstSatellite + 1) / 4;
    const std::size_t after = f.count() + 1 - kFirstSatellite;
    int signal = 0;
    if (after % 4 == 1) {
        signal = hexField(field(f, f.count()));
        if (signal < 0) return;
    } else if (after % 4 != 0) {
        return;  // a satellite cut short: the message is of no use, and its cycle misses it
    }
    std::array<SatelliteInView, kMostGroups> satellites;
    std::size_t count = 0;
    for (std::size_t group = 0; group < after / 4 && group < kMostGroups; ++group) {
        const std::size_t t = kFirstSatellite + 4 * group;
        const int prn = wholeField(field(f, t));
        if (prn < 0) continue;
        satellites[count++] = {prn, wholeField(field(f, t + 1)), wholeField(field(f, t + 2)), wholeField(field(f, t + 3))};
    }
    fix.skyAssembly.gsv(talkerOf(f[1]), wholeField(f[2]), wholeField(f[3]), signal,
                        std::span<const SatelliteInView>(satellites.data(), count));
}

// $GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39
//   token 2 selection (A automatic, M manual; not read), 3 fix mode (1 none, 2 2D, 3 3D), 4 to 15
//   the numbers of up to twelve satellites in the fix, 16 PDOP, 17 HDOP, 18 VDOP.
// $GNGSA,A,3,80,71,73,79,69,,,,,,,,1.83,1.09,1.47,2*09
//   NMEA 4.10: token 19 the system ID (1 GPS, 2 GLONASS, 3 Galileo, 4 BeiDou; 4.11: 5 QZSS, 6
//   NavIC). Without it a GN talker's GSA is known by the numbers it holds (gps/sky.h).
void decodeGsa(const SentenceFields& f, GpsFix& fix) {
    constexpr std::size_t kFirstSatellite = 4;
    constexpr std::size_t kSlots = 12;
    std::array<int, kSlots> prns;
    std::size_t count = 0;
    for (std::size_t t = kFirstSatellite; t < kFirstSatellite + kSlots; ++t)
        if (const int prn = wholeField(f[t]); prn >= 0) prns[count++] = prn;
    const int mode = wholeField(f[3]);
    const int systemId = f.count() >= 19 ? std::max(0, hexField(field(f, 19))) : 0;
    fix.skyAssembly.gsa(talkerOf(f[1]), systemId, mode >= 1 && mode <= 3 ? std::optional<int>(mode) : std::nullopt,
                        decimalField(f[16]), decimalField(f[17]), decimalField(field(f, 18)),
                        std::span<const int>(prns.data(), count));
}

// $GPVTG,054.7,T,034.4,M,005.5,N,010.2,K*48
//   token 2 course over ground from true north; 4 from magnetic north, 6 speed in knots and 8 in
//   km/h are not read: the speed text stays RMC's (decodeRmc), as the log has always had it.
// $GPVTG,,T,,M,0.040,N,0.074,K,N*2B
//   NMEA 2.3: token 10 the mode (A autonomous, D differential, E estimated, N not valid): with N
//   there is no course.
void decodeVtg(const SentenceFields& f, GpsFix& fix) {
    const bool valid = f.count() < 10 || field(f, 10) != "N";
    fix.skyAssembly.course(valid ? decimalField(field(f, 2)) : std::nullopt);
}

// $GPGST,172814.0,0.006,0.023,0.020,273.6,0.023,0.020,0.031*6A
//   token 2 time, 3 RMS of the ranges, 4 and 5 the error ellipse's axes, 6 its orientation (none
//   of these read), 7 latitude error, 8 longitude error, 9 altitude error: metres, one standard
//   deviation; an empty field is an estimate the receiver does not make.
void decodeGst(const SentenceFields& f, GpsFix& fix) {
    fix.skyAssembly.errors(PositionErrors{decimalField(f[7]), decimalField(f[8]), decimalField(field(f, 9))});
}

// Tokens up to the last field each decoder reads. A sentence cut shorter than that (with a
// checksum of its own, which only a faulty receiver sends) is not decoded.
constexpr SentenceType kTypes[] = {
    {"GGA", 10, decodeGga},
    {"RMC", 10, decodeRmc},
    {"GSV", 4, decodeGsv},
    {"GSA", 18, decodeGsa},
    {"VTG", 2, decodeVtg},
    {"GST", 9, decodeGst},
};

}  // namespace

SentenceFields::SentenceFields(std::string_view text) {
    // The token rule: the text ends at its first NUL; one leading "," is skipped. One pass finds
    // both the commas and the NUL, eight bytes at a time while eight remain.
    if (!text.empty() && text.front() == ',') text.remove_prefix(1);
    const char* at = text.data();
    const char* end = at + text.size();
    Token* out = tokens_;
    Token* const last = tokens_ + kMost - 1;
    const char* c = at;
    auto cutAt = [&](const char* comma) {
        *out++ = {at, static_cast<std::size_t>(comma - at)};
        at = comma + 1;
    };
    for (; end - c >= 8; c += 8) {
        const std::uint64_t word = loadWord(c);
        std::uint64_t commas = bytesEqual(word, ',');
        const std::uint64_t nul = zeroBytes(word);
        // Commas after a NUL are not the sentence's: keep those before it (the bytes below its
        // top bit; a NUL in the first byte leaves none).
        if (nul) commas &= (nul & (0 - nul)) - 1;
        for (; commas && out != last; commas &= commas - 1) cutAt(c + firstByte(commas));
        if (nul) {
            end = c + firstByte(nul);
            c = end;
            break;
        }
    }
    for (; c != end; ++c) {
        if (*c == '\0') {
            end = c;
            break;
        }
        if (*c == ',' && out != last) cutAt(c);
    }
    // What remains is the last token (a sentence of more than kMost fields keeps them in it).
    *out++ = {at, static_cast<std::size_t>(end - at)};
    count_ = static_cast<std::size_t>(out - tokens_);
}

std::string_view SentenceFields::lastWithoutChecksum() const {
    const std::string_view last = (*this)[count_];
    return last.substr(0, last.find('*'));
}

std::span<const SentenceType> sentenceTypes() { return kTypes; }

const SentenceType* sentenceTypeOf(std::string_view piece) {
    if (piece.size() < 5 || !capital(piece[0]) || !capital(piece[1])) return nullptr;
    const std::string_view type = piece.substr(2, 3);
    for (const SentenceType& t : kTypes)
        if (t.name == type) return &t;
    return nullptr;
}

const SentenceType* sentenceType(std::string_view name) {
    for (const SentenceType& t : kTypes)
        if (t.name == name) return &t;
    return nullptr;
}

bool decodeAs(const SentenceType& type, std::string_view piece, GpsFix& fix) {
    const SentenceFields fields(piece);
    if (fields.count() < type.fewestFields) return false;
    type.decode(fields, fix);
    return true;
}

const SentenceType* decodeSentence(std::string_view piece, GpsFix& fix) {
    const SentenceType* type = sentenceTypeOf(piece);
    return type && decodeAs(*type, piece, fix) ? type : nullptr;
}

bool looksLikeSentence(std::string_view piece) {
    std::size_t n = 0;
    while (n < piece.size() && (capital(piece[n]) || (piece[n] >= '0' && piece[n] <= '9'))) ++n;
    return n >= 3 && n < piece.size() && (piece[n] == ',' || piece[n] == '*');
}

}  // namespace zentrav
