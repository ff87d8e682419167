// SPDX-License-Identifier: GPL-3.0-or-later
#include "geo/coordinates.h"

#include <GeographicLib/DMS.hpp>
#include <GeographicLib/MGRS.hpp>
#include <GeographicLib/Math.hpp>
#include <GeographicLib/UTMUPS.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iterator>
#include <vector>

#include "core/number.h"
#include "geo/angles.h"
#include "geo/extlocator.h"
#include "geo/geopoint.h"

namespace zentrav {

namespace {

using GeographicLib::DMS;
using GeographicLib::MGRS;
using GeographicLib::UTMUPS;

constexpr double kPoleDeg = 90;
constexpr double kMinLonDeg = -180;
constexpr double kMaxLonDeg = 360;  // longitudes counted eastward all round are a usual form
constexpr double kHalfTurnDeg = 180;
constexpr double kFullTurnDeg = 360;
// Grid numbers below this many metres in a polar-letter text are angles: "N 48.5 2.3" is 48.5 N.
constexpr double kSmallestGridM = 1000;
// MGRS at 1 m: five digits each of easting and northing.
constexpr int kMgrsDigits1m = 5;
constexpr double kMicrometreM = 1e-6;
constexpr char kDegreeSign = '\xB0';  // program text: one byte

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !isBlank(text[i])) ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

// A number written in full in the usual forms ("448251", "4.48251e5"); nothing otherwise.
std::optional<double> numberOf(std::string_view word) {
    if (word.empty() || scanNumber(word) != word.size()) return std::nullopt;
    if (word[0] == '+') word.remove_prefix(1);  // from_chars takes no plus sign
    double v = 0;
    if (std::from_chars(word.data(), word.data() + word.size(), v).ec != std::errc{}) return std::nullopt;
    return v;
}

PositionReading failed(PositionForm form, std::string why) {
    PositionReading r;
    r.form = form;
    r.error = std::move(why);
    return r;
}

// The position found, checked and with the longitude brought into [-180, 180) (and no negative
// zeros, which would print as a southern or western hemisphere).
PositionReading found(PositionForm form, double lat, double lon) {
    if (!std::isfinite(lat) || !std::isfinite(lon)) return failed(form, "not a finite position");
    if (std::fabs(lat) > kPoleDeg) return failed(form, "latitude " + shortestText(lat) + " is beyond the pole");
    if (lon < kMinLonDeg || lon > kMaxLonDeg)
        return failed(form, "longitude " + shortestText(lon) + " is outside -180 to 360");
    double normal = GeographicLib::Math::AngNormalize(lon);
    if (normal >= kHalfTurnDeg) normal -= kFullTurnDeg;
    PositionReading r;
    r.form = form;
    r.position = GeoPoint{lat + 0.0, normal + 0.0};
    return r;
}

// ---- grids ----------------------------------------------------------------------------------

// An MGRS reference in shape: zone (1-2 digits) and band letter, or a polar letter A, B, Y, Z;
// then, unless the grid zone alone is meant, two letters of the 100 km square and digits.
bool mgrsShape(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && i < 2 && isDigit(s[i])) ++i;
    if (i == 0) {
        if (s.empty() || std::string_view("ABYZabyz").find(s[0]) == std::string_view::npos) return false;
        i = 1;
    } else {
        if (i >= s.size() || !isLetter(s[i])) return false;
        ++i;
    }
    if (i == s.size()) return true;
    if (i + 2 > s.size() || !isLetter(s[i]) || !isLetter(s[i + 1])) return false;
    i += 2;
    while (i < s.size() && isDigit(s[i])) ++i;
    return i == s.size();
}

PositionReading readMgrs(const std::string& reference) {
    try {
        int zone = 0, precision = 0;
        bool north = true;
        double x = 0, y = 0, lat = 0, lon = 0;
        MGRS::Reverse(reference, zone, north, x, y, precision, true);
        UTMUPS::Reverse(zone, north, x, y, lat, lon);
        return found(PositionForm::Mgrs, lat, lon);
    } catch (const std::exception& e) {
        return failed(PositionForm::Mgrs, e.what());
    }
}

// The latitude band of UTM and MGRS: 8 degrees each from 80 S, X reaching up to 84 N.
constexpr std::string_view kBands = "CDEFGHJKLMNPQRSTUVWX";
constexpr double kBandDeg = 8;
constexpr double kSouthmostBandDeg = -80;
// A reference read off a map at the edge of a band may lie a few metres beyond it.
constexpr double kBandEdgeDeg = 0.01;

char bandOf(double lat) {
    const double index = std::floor((lat - kSouthmostBandDeg) / kBandDeg);
    const double last = static_cast<double>(kBands.size() - 1);
    return kBands[static_cast<std::size_t>(std::clamp(index, 0.0, last))];
}

struct GridReading {
    std::optional<PositionReading> reading;  // nothing: the text is not in the shape of a grid reference
    bool polarLetter = false;                // the zone was a lone letter, as angles may begin
    bool large = false;                      // both numbers are of grid size
};

// ZONE+LETTER EASTING NORTHING, the zone's digits and letter perhaps apart.
GridReading readGrid(std::vector<std::string> w) {
    GridReading g;
    if (w.size() == 4 && !w[0].empty() && w[0].size() <= 2 && isDigit(w[0][0]) && isDigit(w[0].back()) &&
        w[1].size() == 1 && isLetter(w[1][0])) {
        w[0] += w[1];
        w.erase(w.begin() + 1);
    }
    if (w.size() != 3) return g;
    const std::string& designator = w[0];
    std::size_t digits = 0;
    while (digits < designator.size() && digits < 2 && isDigit(designator[digits])) ++digits;
    const std::optional<double> easting = numberOf(w[1]);
    const std::optional<double> northing = numberOf(w[2]);
    if (designator.size() != digits + 1 || !isLetter(designator.back()) || !easting || !northing) return g;
    const char letter = upperAscii(designator.back());
    g.large = std::fabs(*easting) >= kSmallestGridM && std::fabs(*northing) >= kSmallestGridM;
    int zone = UTMUPS::UPS;
    bool north = true;
    std::optional<char> band;
    if (digits == 0) {
        if (std::string_view("NYZ").find(letter) != std::string_view::npos) north = true;
        else if (std::string_view("SAB").find(letter) != std::string_view::npos) north = false;
        else return g;
        g.polarLetter = true;
    } else {
        zone = std::stoi(designator.substr(0, digits));
        if (zone < UTMUPS::MINUTMZONE)
            return {failed(PositionForm::Utm, "zone " + designator.substr(0, digits) + " is no UTM zone (1 to 60)")};
        if (letter == 'N' || letter == 'S') {
            north = letter == 'N';
        } else if (kBands.find(letter) != std::string_view::npos) {
            band = letter;
            north = letter > 'N';
        } else {
            return {failed(PositionForm::Utm, std::string("no hemisphere or latitude band '") + letter + "'")};
        }
    }
    double lat = 0, lon = 0;
    try {
        UTMUPS::Reverse(zone, north, *easting, *northing, lat, lon);
    } catch (const std::exception& e) {
        g.reading = failed(PositionForm::Utm, e.what());
        return g;
    }
    if (band && bandOf(lat - kBandEdgeDeg) != *band && bandOf(lat + kBandEdgeDeg) != *band) {
        g.reading = failed(PositionForm::Utm, "northing " + w[2] + " lies in latitude band " + bandOf(lat) +
                                                  ", not " + *band);
        return g;
    }
    g.reading = found(PositionForm::Utm, lat, lon);
    return g;
}

// A word meant as a locator: two letters, then letters and digits only.
bool looksLikeLocator(const std::string& word) {
    if (word.size() < 2 || !isLetter(word[0]) || !isLetter(word[1])) return false;
    for (const char c : word)
        if (!isLetter(c) && !isDigit(c)) return false;
    return true;
}

// ---- angles ---------------------------------------------------------------------------------

// The marks of pasted texts, brought to those the angle reader takes (d, ', ", -, blank). Longer
// sequences first: the single bytes 176 and 186 are the degree signs of Latin-1 texts.
struct Replacement {
    std::string_view from;
    char to;
};
constexpr Replacement kReplacements[] = {
    {"\xC2\xB0", 'd'},      {"\xC2\xBA", 'd'},      {"\xCB\x9A", 'd'},                           // ° º ˚
    {"\xE2\x80\xB2", '\''}, {"\xE2\x80\x99", '\''}, {"\xE2\x80\x98", '\''}, {"\xC2\xB4", '\''},  // ′ ’ ‘ ´
    {"\xE2\x80\xB3", '"'},  {"\xE2\x80\x9D", '"'},  {"\xE2\x80\x9C", '"'},                       // ″ ” “
    {"\xE2\x88\x92", '-'},  {"\xE2\x80\x93", '-'},                                               // − –
    {"\xC2\xA0", ' '},      {"\xE2\x80\xAF", ' '},  {"\xE2\x80\x89", ' '},  // no-break, narrow, thin spaces
    {"\xB0", 'd'},          {"\xBA", 'd'},          {"`", '\''},
};

// Length of a prime of any form at `at` (' ′ ’ ‘ ´ `), 0 when there is none.
std::size_t primeAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    if (text[at] == '\'') return 1;
    for (const Replacement& r : kReplacements)
        if (r.to == '\'' && text.substr(at, r.from.size()) == r.from) return r.from.size();
    return 0;
}

enum class Tok { Number, Mark, Colon, Hemisphere, SecondsOrSouth, Comma };

struct Token {
    Tok kind = Tok::Number;
    std::string text;   // a number as written; a mark as d ' "; a hemisphere letter in upper case
    int level = 0;      // of a mark: 1 degrees, 2 minutes, 3 seconds
    bool spaced = false;  // blanks before it
    bool exponent = false;
};

// A character the reader does not take, quoted for the message: a whole UTF-8 character, or the
// byte in hexadecimal when it is a control byte or not UTF-8.
std::string quoted(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    std::size_t length = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
    bool valid = length > 0 && at + length <= text.size() && byte >= 0x20 && byte != 0x7F;
    for (std::size_t k = 1; valid && k < length; ++k) valid = (static_cast<unsigned char>(text[at + k]) & 0xC0) == 0x80;
    if (valid) return "'" + std::string(text.substr(at, length)) + "'";
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", byte);
    return std::string("'") + hex + "'";
}

bool lex(std::string_view text, std::vector<Token>& tokens, std::string& error) {
    bool spaced = false;
    std::size_t i = 0;
    const auto push = [&](Tok kind, std::string t, int level = 0) {
        tokens.push_back({kind, std::move(t), level, spaced, false});
        spaced = false;
    };
    while (i < text.size()) {
        char c = text[i];
        std::size_t length = 1;
        for (const Replacement& r : kReplacements)
            if (text.substr(i, r.from.size()) == r.from) {
                c = r.to;
                length = r.from.size();
                break;
            }
        const bool signedNumber = (c == '-' || c == '+') && i + length < text.size() &&
                                  (isDigit(text[i + length]) || text[i + length] == '.');
        if (isBlank(c)) {
            spaced = true;
        } else if (isDigit(c) || c == '.' || signedNumber) {
            // The sign may have been a longer sequence (a minus sign): the number is read after it.
            const std::size_t at = signedNumber ? i + length : i;
            const std::size_t n = scanNumber(text.substr(at));
            if (n == 0) {
                error = "unexpected character " + quoted(text, i);
                return false;
            }
            const std::string number = (signedNumber ? std::string(1, c) : "") + std::string(text.substr(at, n));
            push(Tok::Number, number);
            tokens.back().exponent = number.find_first_of("eE") != std::string::npos;
            length = at + n - i;
        } else if (c == ',') {
            push(Tok::Comma, ",");
        } else if (c == ':') {
            push(Tok::Colon, ":");
        } else if (c == 'd' || c == 'D') {
            push(Tok::Mark, "d", 1);
        } else if (const std::size_t second = c == '\'' ? primeAt(text, i + length) : 0; second > 0) {
            push(Tok::Mark, "\"", 3);  // two primes of any form are the seconds mark: 15'' or 15′′
            length += second;
        } else if (c == '\'' || c == 'm' || c == 'M') {
            push(Tok::Mark, "'", 2);
        } else if (c == '"') {
            push(Tok::Mark, "\"", 3);
        } else if (c == 's') {
            push(Tok::SecondsOrSouth, "S");
        } else if (std::string_view("NSEWnew").find(c) != std::string_view::npos) {
            push(Tok::Hemisphere, std::string(1, upperAscii(c)));
        } else {
            error = "unexpected character " + quoted(text, i);
            return false;
        }
        i += length;
    }
    // A lower-case s right after the number that follows the minutes is the seconds mark
    // (39d26m15s); anywhere else it is the southern hemisphere (39.5s).
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (tokens[k].kind != Tok::SecondsOrSouth) continue;
        const bool seconds = k >= 2 && tokens[k - 1].kind == Tok::Number && !tokens[k].spaced &&
                             tokens[k - 2].kind == Tok::Mark && tokens[k - 2].level == 2;
        tokens[k].kind = seconds ? Tok::Mark : Tok::Hemisphere;
        tokens[k].text = seconds ? "\"" : "S";
        tokens[k].level = seconds ? 3 : 0;
    }
    return true;
}

// One angle as the degrees-minutes-seconds reader takes it.
struct Angle {
    std::string text;
    int numbers = 0;
    int level = 0;  // of the last mark
    bool prefix = false, suffix = false;
    bool exponent = false, colon = false;
    bool wholeBeforeMark = true;  // the number before the last mark has no point
};

// Checks a number, mark or colon against the shape the angle reader is given: [letter][sign]number,
// then either marks of rising units (d ' ") each after a number, or up to two more numbers after
// colons; then [letter]. The reader itself is handed no other shape: GeographicLib 2.1 faults on
// some ("4\"4:5:6" reads beyond its string).
const char* misshapen(const Angle& a, const Token& t, const Token* prev, const Token* next) {
    switch (t.kind) {
    case Tok::Number: {
        if (a.numbers == 0) return nullptr;
        if (a.suffix) return "a number after the hemisphere letter of an angle";
        if (t.text[0] == '-' || t.text[0] == '+') return "a sign inside an angle";
        if (a.numbers == 3) return "more numbers in an angle than degrees, minutes and seconds";
        const bool afterColon = prev->kind == Tok::Colon || prev->kind == Tok::Number;
        if (afterColon && a.level > 0) return "colons and unit marks in one angle";
        if (!afterColon && a.level == 3) return "a number after the seconds";
        return nullptr;
    }
    case Tok::Mark:
        if (!prev || prev->kind != Tok::Number || a.suffix) return "a unit mark without a number before it";
        if (a.colon) return "colons and unit marks in one angle";
        if (t.level <= a.level) return "unit marks out of order";
        return nullptr;
    case Tok::Colon:
        if (!prev || prev->kind != Tok::Number || a.suffix) return "a colon without a number before it";
        if (!next || next->kind != Tok::Number || next->spaced) return "a colon without a number after it";
        if (a.level > 0) return "colons and unit marks in one angle";
        return nullptr;
    default:
        return nullptr;
    }
}

// The angles of a run of tokens. Free: a new angle starts with a number that cannot continue the
// one before (after its seconds, after a hemisphere letter at its end, after a number with only
// blanks between, or before a mark no finer than the last one), or with a hemisphere letter when
// the angle before has one. One angle: every token belongs to it, and numbers that only blanks
// separate are its degrees, minutes and seconds.
bool splitAngles(const std::vector<Token>& tokens, bool oneAngle, std::vector<Angle>& angles, std::string& error) {
    Angle a;
    const auto finish = [&] {
        if (a.numbers > 0 || a.prefix) angles.push_back(a);
        a = Angle{};
    };
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const Token& t = tokens[k];
        const Token* prev = k > 0 ? &tokens[k - 1] : nullptr;
        const Token* next = k + 1 < tokens.size() ? &tokens[k + 1] : nullptr;
        if (t.kind == Tok::Number) {
            bool continues = a.numbers == 0 && !a.suffix;
            if (!continues && oneAngle) {
                continues = true;
            } else if (!continues && prev && !a.suffix) {
                const bool finerMarkFollows = !(next && next->kind == Tok::Mark && next->level <= a.level);
                continues = prev->kind == Tok::Colon ||
                            (prev->kind == Tok::Mark && a.level < 3 && a.wholeBeforeMark && finerMarkFollows);
            }
            if (!continues) finish();
        }
        if (const char* why = misshapen(a, t, prev, next)) {
            error = why;
            return false;
        }
        switch (t.kind) {
        case Tok::Number:
            if (a.numbers > 0 && prev->kind == Tok::Number) {
                a.text += ":";  // numbers that only blanks separate, within one angle
                a.colon = true;
            }
            if (t.exponent) {
                double v = 0;
                const char* first = t.text.data() + (t.text[0] == '+' ? 1 : 0);
                if (std::from_chars(first, t.text.data() + t.text.size(), v).ec != std::errc{}) {
                    error = "number out of range: '" + t.text + "'";
                    return false;
                }
                char fixed[400];
                const auto res = std::to_chars(fixed, fixed + sizeof fixed, v, std::chars_format::fixed);
                a.text += res.ec == std::errc{} ? std::string(fixed, res.ptr) : t.text;
                a.exponent = true;
            } else {
                a.text += t.text;
            }
            ++a.numbers;
            break;
        case Tok::Mark:
            a.wholeBeforeMark = prev->text.find('.') == std::string::npos;
            a.level = t.level;
            a.text += t.text;
            break;
        case Tok::Colon:
            a.colon = true;
            a.text += t.text;
            break;
        case Tok::Hemisphere:
            if (a.numbers > 0 && !a.prefix && !a.suffix) {
                a.suffix = true;
            } else if (a.numbers > 0 && !oneAngle) {
                finish();
                a.prefix = true;
            } else if (a.prefix || a.suffix) {
                error = "two hemisphere letters in one angle";
                return false;
            } else {
                a.prefix = true;
            }
            a.text += t.text;
            break;
        case Tok::SecondsOrSouth:
        case Tok::Comma:
            break;  // resolved by the lexer; commas split the tokens before
        }
    }
    finish();
    for (const Angle& angle : angles) {
        if (angle.numbers == 0) {
            error = "a hemisphere letter without an angle";
            return false;
        }
        if (angle.exponent && (angle.numbers > 1 || angle.level > 1 || angle.colon)) {
            error = "an exponent is only for an angle in decimal degrees";
            return false;
        }
    }
    return true;
}

// Without a comma, two hemisphere letters may show where the second angle begins: one before each
// angle ("N40 25.008 W3 42.228") or one after each ("33 52 04S 151 12 30E"). Each side is then one
// angle, as on either side of a comma. Nothing when the letters show no such place.
std::optional<std::vector<std::vector<Token>>> sidesByLetters(const std::vector<Token>& tokens) {
    std::vector<std::size_t> letters;
    for (std::size_t k = 0; k < tokens.size(); ++k)
        if (tokens[k].kind == Tok::Hemisphere) letters.push_back(k);
    if (letters.size() != 2) return std::nullopt;
    const auto hasNumber = [](auto first, auto last) {
        return std::any_of(first, last, [](const Token& t) { return t.kind == Tok::Number; });
    };
    // Where the second angle would begin: at the second letter when the first opens the text, after
    // the first letter when the second ends it (0: no such place).
    const std::size_t before = letters[0] == 0 ? letters[1] : 0;
    const std::size_t after = letters[1] == tokens.size() - 1 ? letters[0] + 1 : 0;
    for (const std::size_t cut : {before, after}) {
        const auto middle = tokens.begin() + static_cast<std::ptrdiff_t>(cut);
        if (cut > 0 && hasNumber(tokens.begin(), middle) && hasNumber(middle, tokens.end()))
            return std::vector<std::vector<Token>>{{tokens.begin(), middle}, {middle, tokens.end()}};
    }
    return std::nullopt;
}

PositionReading readAngles(std::string_view text) {
    std::vector<Token> tokens;
    std::string error;
    if (!lex(text, tokens, error)) return failed(PositionForm::Angles, error);
    std::vector<std::vector<Token>> sides(1);
    for (const Token& t : tokens) {
        if (t.kind == Tok::Comma) sides.emplace_back();
        else sides.back().push_back(t);
    }
    if (sides.size() > 2) return failed(PositionForm::Angles, "more than one comma");
    if (sides.size() == 1)
        if (auto byLetters = sidesByLetters(tokens)) sides = std::move(*byLetters);
    std::vector<Angle> angles;
    for (const std::vector<Token>& side : sides) {
        if (sides.size() == 2 && side.empty())
            return failed(PositionForm::Angles, "no angle on one side of the comma");
        if (!splitAngles(side, sides.size() == 2, angles, error)) return failed(PositionForm::Angles, error);
    }
    if (angles.empty()) return failed(PositionForm::Angles, "no angle");
    if (angles.size() == 1) return failed(PositionForm::Angles, "one angle only (a position needs latitude and longitude)");
    if (angles.size() > 2) return failed(PositionForm::Angles, "more than two angles");
    double lat = 0, lon = 0;
    try {
        DMS::DecodeLatLon(angles[0].text, angles[1].text, lat, lon);
    } catch (const std::exception& e) {
        return failed(PositionForm::Angles, e.what());
    }
    return found(PositionForm::Angles, lat, lon);
}

// ---- geo: URIs ----------------------------------------------------------------------------------

// geo:40.4168,-3.7038   geo:48.2010,16.3695,183;crs=wgs84;u=40   (RFC 5870)
// Latitude and longitude in decimal degrees on WGS84, an optional altitude in metres, then
// parameters after semicolons: crs (only wgs84 is read), u (the uncertainty in metres) and others
// of any name, in either case. Neither the altitude nor a parameter moves the position.
constexpr std::string_view kGeoScheme = "geo:";

bool isGeoUri(std::string_view text) {
    if (text.size() < kGeoScheme.size()) return false;
    for (std::size_t i = 0; i < kGeoScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != kGeoScheme[i]) return false;
    return true;
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A number of the URI: [-]digits[.digits], nothing else (no plus sign, no exponent).
std::optional<double> uriNumber(std::string_view text, bool sign) {
    std::size_t i = sign && !text.empty() && text[0] == '-' ? 1 : 0;
    const std::size_t whole = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    if (i == whole) return std::nullopt;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction = ++i;
        while (i < text.size() && isDigit(text[i])) ++i;
        if (i == fraction) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    return numberOf(text);
}

// A parameter's name: letters, digits and hyphens.
bool uriLabel(std::string_view text) {
    const auto labelChar = [](char c) { return isLetter(c) || isDigit(c) || c == '-'; };
    return !text.empty() && std::all_of(text.begin(), text.end(), labelChar);
}

std::vector<std::string_view> split(std::string_view text, char at) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(at, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

PositionReading readGeoUri(std::string_view uri) {
    const std::vector<std::string_view> parts = split(uri.substr(kGeoScheme.size()), ';');
    const std::vector<std::string_view> fields = split(parts[0], ',');
    std::vector<double> coordinates;
    for (const std::string_view field : fields)
        if (const std::optional<double> v = uriNumber(field, true)) coordinates.push_back(*v);
    if (coordinates.size() != fields.size() || coordinates.size() < 2 || coordinates.size() > 3)
        return failed(PositionForm::GeoUri, "a geo: URI has latitude,longitude[,altitude] in decimal numbers, not '" +
                                                std::string(parts[0]) + "'");
    for (std::size_t k = 1; k < parts.size(); ++k) {
        const std::size_t equals = parts[k].find('=');
        const std::string name = lowerAscii(parts[k].substr(0, equals));
        const std::string_view value = equals == std::string_view::npos ? "" : parts[k].substr(equals + 1);
        if (!uriLabel(name))
            return failed(PositionForm::GeoUri, "a geo: URI parameter ';" + std::string(parts[k]) + "'");
        if (name == "crs" && lowerAscii(value) != "wgs84")
            return failed(PositionForm::GeoUri, "a geo: URI in crs '" + std::string(value) + "', not wgs84");
        if (name == "u" && !uriNumber(value, false))
            return failed(PositionForm::GeoUri, "a geo: URI uncertainty 'u=" + std::string(value) + "', not metres");
    }
    const double lat = coordinates[0], lon = coordinates[1];
    if (!validLongitude(lon))
        return failed(PositionForm::GeoUri, "longitude " + shortestText(lon) + " is outside -180 to 180");
    return found(PositionForm::GeoUri, lat, lon);
}

// ---- commas, semicolons and slashes --------------------------------------------------------------

// A comma between two digits, which may be a decimal comma ("40,4168").
bool digitCommaAt(std::string_view text, std::size_t i) {
    return text[i] == ',' && i > 0 && i + 1 < text.size() && isDigit(text[i - 1]) && isDigit(text[i + 1]);
}

// The text with the commas at `decimal` written as decimal points; nothing when a number would
// then have two of them ("10,5,20" read with both commas decimal).
std::optional<std::string> withDecimalPoints(std::string_view text, const std::vector<std::size_t>& decimal) {
    std::string out(text);
    for (const std::size_t i : decimal) out[i] = '.';
    const auto inNumber = [&](std::size_t k) { return isDigit(out[k]) || out[k] == '.'; };
    for (const std::size_t i : decimal) {
        std::size_t first = i, last = i;
        while (first > 0 && inNumber(first - 1)) --first;
        while (last + 1 < out.size() && inNumber(last + 1)) ++last;
        const std::string_view number = std::string_view(out).substr(first, last + 1 - first);
        if (std::count(number.begin(), number.end(), '.') > 1) return std::nullopt;
    }
    return out;
}

// How a text of two angles is read when a comma may also be a decimal comma:
//   - a semicolon or a slash between the angles separates them, and every comma between two
//     digits is a decimal comma: "40,4168;-3,7038", "40.4168/-3.7038";
//   - with blanks in the text, every comma between two digits is a decimal comma and every other
//     comma separates: "40,4168 -3,7038", "48,5 N, 2,3 E";
//   - without blanks, the commas between digits are taken in turn as the one that separates, the
//     others being decimal commas: "40,4168,-3,7038" (only the middle one, next to a sign, can
//     separate), "10,5,20" (10.5 and 20, or 10 and 5.2).
// Every reading that gives a position counts, the text as written among them when it is one (with
// blanks, or with one comma). One position is taken; two are refused, both named. A text of more
// commas between digits than the readings tried here is read with all of them decimal only.
constexpr std::size_t kMostCommaReadings = 4;

PositionReading readAngleTexts(std::string_view text) {
    const auto separators = std::count(text.begin(), text.end(), ';') + std::count(text.begin(), text.end(), '/');
    if (separators > 1) return failed(PositionForm::Angles, "more than one semicolon or slash");
    std::vector<std::size_t> digitCommas;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (digitCommaAt(text, i)) digitCommas.push_back(i);
    if (separators == 1) {
        std::optional<std::string> t = withDecimalPoints(text, digitCommas);
        if (!t) return failed(PositionForm::Angles, "a number with two decimal commas or points");
        if (t->find(',') != std::string::npos)
            return failed(PositionForm::Angles, "a comma that is no decimal comma beside a semicolon or slash");
        std::replace_if(t->begin(), t->end(), [](char c) { return c == ';' || c == '/'; }, ',');
        return readAngles(*t);
    }
    if (digitCommas.empty()) return readAngles(text);

    std::vector<std::optional<std::string>> candidates;
    const bool blanks = wordsOf(text).size() > 1;
    candidates.push_back(withDecimalPoints(text, digitCommas));
    if (blanks) {
        candidates.emplace_back(std::string(text));
    } else if (digitCommas.size() + 1 <= kMostCommaReadings) {
        for (const std::size_t separator : digitCommas) {
            std::vector<std::size_t> decimal;
            std::copy_if(digitCommas.begin(), digitCommas.end(), std::back_inserter(decimal),
                         [&](std::size_t i) { return i != separator; });
            candidates.push_back(withDecimalPoints(text, decimal));
        }
    }
    // With blanks the decimal commas are the rule, and their reason is given when nothing reads;
    // without, the text as written.
    std::optional<PositionReading> first;
    std::vector<GeoPoint> readings;
    for (const std::optional<std::string>& candidate : candidates) {
        if (!candidate) continue;
        PositionReading r = readAngles(*candidate);
        if (r.position && std::none_of(readings.begin(), readings.end(), [&](GeoPoint p) {
                return p.lat == r.position->lat && p.lon == r.position->lon;
            }))
            readings.push_back(*r.position);
        if (!first || (!blanks && *candidate == text)) first = std::move(r);
    }
    if (readings.size() > 1)
        return failed(PositionForm::Angles, "two readings: " + degreesText(readings[0].lat) + " " +
                                                degreesText(readings[0].lon) + " or " + degreesText(readings[1].lat) +
                                                " " + degreesText(readings[1].lon) +
                                                " (write decimal points, or a semicolon between latitude and "
                                                "longitude)");
    if (readings.size() == 1) return found(PositionForm::Angles, readings[0].lat, readings[0].lon);
    return first ? *first : readAngles(text);
}

// Seconds to 0.0001" as every writer of seconds, without trailing zeros: 48°51'29.6"N, 48°51'29"N.
std::string dmsOf(double angle, DMS::flag hemispheres) {
    std::string text = DMS::Encode(angle, DMS::SECOND, kArcSecondsDecimals, hemispheres);
    for (char& c : text)
        if (c == 'd') c = kDegreeSign;
    const std::size_t secondsMark = text.find('"');
    std::size_t end = text.find_last_not_of('0', secondsMark - 1) + 1;
    if (text[end - 1] == '.') --end;
    return text.erase(end, secondsMark - end);
}

constexpr int kWholeMetres = 0;
std::string wholeMetres(double m) { return decimalText(m, kWholeMetres); }

}  // namespace

std::string formName(PositionForm form) {
    switch (form) {
    case PositionForm::Angles: return "angles";
    case PositionForm::Locator: return "locator";
    case PositionForm::Utm: return "utm";
    case PositionForm::Mgrs: return "mgrs";
    case PositionForm::GeoUri: return "geo";
    }
    return "";
}

PositionReading readPosition(std::string_view text) {
    const std::vector<std::string> words = wordsOf(text);
    if (words.empty()) return failed(PositionForm::Angles, "empty text");
    if (isGeoUri(words[0])) {
        if (words.size() > 1) return failed(PositionForm::GeoUri, "a blank inside a geo: URI");
        return readGeoUri(words[0]);
    }
    if (words.size() == 1 && isLocator(words[0])) {
        // Latitude field S is the north pole's own (CALLOC gives it to +90 alone): its squares'
        // centres lie beyond the pole, and the only point of the earth in them is the pole.
        const GeoPoint centre = *locatorCentre(words[0]);
        return found(PositionForm::Locator, std::min(centre.lat, kPoleDeg), centre.lon);
    }
    std::string joined;
    for (const std::string& w : words) joined += w;
    if (mgrsShape(joined)) return readMgrs(joined);
    if (words.size() == 1 && looksLikeLocator(words[0]))
        return failed(PositionForm::Locator, "not a locator: " + locatorFault(words[0]));
    const GridReading grid = readGrid(words);
    // A lone polar letter may as well begin a pair of angles ("N 48.5 2.3"): what reads decides,
    // and when neither does, the size of the numbers says which reason to give.
    if (grid.reading && (grid.reading->position || !grid.polarLetter)) return *grid.reading;
    const PositionReading angles = readAngleTexts(text);
    if (angles.position || !grid.reading || !grid.large) return angles;
    return *grid.reading;
}

PositionForms formsOf(GeoPoint position) {
    PositionForms f;
    f.position = position;
    f.dms = dmsOf(position.lat, DMS::LATITUDE) + " " + dmsOf(position.lon, DMS::LONGITUDE);
    f.locator6 = locatorOf(position.lat, position.lon, 6);
    f.locator8 = locatorOf(position.lat, position.lon, 8);
    f.locator10 = locatorOf(position.lat, position.lon, 10);
    UtmReference& u = f.utm;
    UTMUPS::Forward(position.lat, position.lon, u.zone, u.north, u.easting, u.northing);
    f.utmText = (u.zone == UTMUPS::UPS ? "" : std::to_string(u.zone)) + (u.north ? "N " : "S ") +
                wholeMetres(u.easting) + " " + wholeMetres(u.northing);
    // MGRS truncates to the metre: a grid reference read and written again comes back some 1e-9 m
    // short of its own metre line, so the grid is taken to the micrometre first.
    const auto micrometres = [](double m) { return std::round(m / kMicrometreM) * kMicrometreM; };
    MGRS::Forward(u.zone, u.north, micrometres(u.easting), micrometres(u.northing), position.lat, kMgrsDigits1m,
                  f.mgrs);
    return f;
}

}  // namespace zentrav
