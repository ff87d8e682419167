#include "gps/sentences.h"

#include <cmath>

#include "core/number.h"
#include "core/text.h"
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

// Degrees of `degreeDigits` characters, then seven characters of minutes.
double decimalDegrees(std::string_view field, std::size_t degreeDigits, bool negative) {
    const double degrees = VAL(part(field, 1, degreeDigits)).value();
    const double minutes = VAL(part(field, degreeDigits + 1, 7)).value();
    return (degrees + divide(minutes, 60)) * (negative ? -1 : 1);
}

bool capital(char c) { return c >= 'A' && c <= 'Z'; }

// $GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47
//   token 2 time hhmmss(.ss), 3 latitude ddmm.mmmm, 4 N/S, 5 longitude dddmm.mmmm, 6 E/W,
//   7 fix quality, 8 satellites in use, 9 dilution (not read), 10 altitude (its unit not read).
// Only seven characters of minutes are read: 07.03812 is taken as 7.0381. Only an upper-case
// "S" or "W" at the start of a hemisphere field counts as south or west.
// $GPGGA,002153.000,,,,,0,00,,,M,,M,,*7A
//   no fix (quality 0, or empty position fields, or a position beyond the Earth): the time, the
//   quality and the satellites are taken, the position members keep the last position.
void decodeGga(const SentenceFields& f, GpsFix& fix) {
    // From the first fix sentence on, computed numbers carry six decimals for the rest of the run.
    setDecimalsSetting(6);
    assignTriple(fix.cTime, f[2], ':');
    fix.cFix.assign(f[7]);
    assign(fix.cSats, f[8]);
    const int quality = static_cast<int>(VAL(f[7]).value());
    const bool south = f[4].starts_with('S');
    const bool west = f[6].starts_with('W');
    const double lat = decimalDegrees(f[3], 2, south);
    const double lon = decimalDegrees(f[5], 3, west);
    const bool onEarth = std::abs(lat) <= 90 && std::abs(lon) <= 180;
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
    fix.cLoc = CALLOC(fix.nLat, fix.nLong);
    fix.hasPosition = true;
}

// $GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A
//   token 3 status (A valid, V no valid fix), 8 speed over ground in knots, 10 date ddmmyy; time,
//   position and course are not read. With "V" the speed is not taken: the receiver has none.
void decodeRmc(const SentenceFields& f, GpsFix& fix) {
    assignTriple(fix.cDate, f[10], '/');
    fix.rmcVoid = f[3] == "V";
    if (!fix.rmcVoid) fix.cSpeed = ALLTRIM(STR(VAL(f[8]) * kKnotsToKmh));
}

// Tokens up to the last field each decoder reads. A sentence cut shorter than that (with a
// checksum of its own, which only a faulty receiver sends) is not decoded.
constexpr SentenceType kTypes[] = {
    {"GGA", 10, decodeGga},
    {"RMC", 10, decodeRmc},
};

}  // namespace

SentenceFields::SentenceFields(std::string_view text) {
    // The token rule: the text ends at its first NUL; one leading "," is skipped.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    if (!text.empty() && text.front() == ',') text.remove_prefix(1);
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size() && count_ < kMost - 1; ++i) {
        if (text[i] != ',') continue;
        tokens_[count_++] = text.substr(start, i - start);
        start = i + 1;
    }
    // What remains is the last token (a sentence of more than kMost fields keeps them in it).
    tokens_[count_++] = text.substr(start);
}

std::string_view SentenceFields::lastWithoutChecksum() const {
    const std::string_view last = tokens_[count_ - 1];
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
