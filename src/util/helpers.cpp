// SPDX-License-Identifier: GPL-3.0-or-later
#include "util/helpers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/error.h"
#include "core/text.h"

namespace zentrav {

namespace {

constexpr const char* kArgumentError = "Error de argumento";

// Thirteen groups of three digit positions: COMAS cuts its pictures from the right end.
constexpr std::string_view kThousandsMask = "999,999,999,999,999,999,999,999,999,999,999,999,999";

// The longest text a width may ask for; beyond it a width is an argument error rather than an
// attempt to build a text of gigabytes.
constexpr double kMaxWidth = 65535;

constexpr double kSecondsPerHour = 3600;
constexpr double kSecondsPerMinute = 60;
constexpr double kPercent = 100;

// Letters of the identity number, by its remainder of the division by 23.
constexpr std::string_view kDniLetters = "TRWAGMYFPDXBNJZSQVHLCKE";
constexpr double kDniDivisor = 23;
constexpr double kLargestExactWhole = 9007199254740992.0;  // 2^53

// The run-time error of a helper given an argument it cannot take; the report lists the
// arguments as given (trailing ones left out are not listed).
[[noreturn]] void argumentError(const char* operation, std::vector<Value> given) {
    while (!given.empty() && given.back().isNil()) given.pop_back();
    std::vector<ErrorArgument> report;
    for (const Value& v : given) report.push_back({v.type(), valueText(v)});
    throw RuntimeError(kArgumentError, operation, std::move(report));
}

// The arguments of one call, each checked against its type as it is read; a left-out one takes
// its default.
struct Arguments {
    const char* operation;
    std::vector<Value> all;

    [[noreturn]] void fail() const { argumentError(operation, all); }

    Number number(const Value& v) const {
        if (v.type() != 'N') fail();
        return v.number();
    }
    // A whole count (a width, a number of decimals): INT of a number no larger than kMaxWidth.
    int count(const Value& v, int byDefault) const {
        if (v.isNil()) return byDefault;
        if (v.type() != 'N') fail();
        const double whole = INT(v.number().value());
        if (!(std::fabs(whole) <= kMaxWidth)) fail();
        return static_cast<int>(whole);
    }
    std::string_view text(const Value& v, std::string_view byDefault) const {
        if (v.isNil()) return byDefault;
        if (v.type() != 'C') fail();
        return v.text();
    }
    bool logical(const Value& v, bool byDefault) const {
        if (v.isNil()) return byDefault;
        if (v.type() != 'L') fail();
        return v.logical();
    }
};

// Fill character and side code as JUST and AJUSTA read them: the first character of the fill
// text (none when it is empty) and the side code in upper case.
struct Justify {
    std::string fill;
    std::string side;
};

Justify justifyOf(const Arguments& a, const Value& fill, const Value& side) {
    return {SUBSTR(a.text(fill, "0"), 1, 1), UPPER(a.text(side, "D"))};
}

// `text` with count fill characters on the side of the code; nullopt for another code.
std::optional<std::string> filled(const std::string& text, int count, const Justify& j) {
    std::string fill;
    for (int i = 0; i < count; ++i) fill += j.fill;
    if (j.side == "D") return fill + text;
    if (j.side == "I") return text + fill;
    return std::nullopt;
}

// The right-aligned digit string of v for intPositions digit positions before the point and
// `decimals` after it, rounded as every number is; empty when the number does not fit. A whole
// part of 0 gives way when there is no position for it (0.89 in ".99" is ".89").
std::string digitString(double v, int intPositions, int decimals) {
    if (!std::isfinite(v)) return {};
    const RoundedDigits d = roundDigits(v, decimals);
    const std::string sign = std::signbit(v) && !d.isZero ? "-" : "";
    std::string whole = sign + d.whole;
    if (LEN(whole) > intPositions && d.whole == "0") whole = sign;
    if (LEN(whole) > intPositions) return {};
    std::string digits = padLeft(whole, static_cast<std::size_t>(intPositions));
    if (decimals > 0) digits += "." + d.fraction;
    return digits;
}

// The picture filled with the digit string: digit positions take its characters in order, the
// point its point (shown as the decimal mark); a separator shows after a digit only, else a blank
// into which a minus sign just before it moves. An overflow shows "*" in every digit and separator
// position and keeps the decimal mark.
std::string fillPicture(std::string_view picture, const std::string& digits, bool european) {
    const char thousandsMark = european ? '.' : ',';
    const char decimalMark = european ? ',' : '.';
    const bool overflow = digits.empty();
    std::string out;
    std::size_t next = 0;
    for (const char p : picture) {
        if (p == '.') {
            out += decimalMark;
            ++next;
        } else if (overflow) {
            out += '*';
        } else if (p == '9') {
            out += digits[next++];
        } else if (!out.empty() && out.back() >= '0' && out.back() <= '9') {
            out += thousandsMark;
        } else if (!out.empty() && out.back() == '-') {
            out.back() = ' ';
            out += '-';
        } else {
            out += ' ';
        }
    }
    return out;
}

}  // namespace

bool VACIO(const Value& value) {
    switch (value.type()) {
    case 'C': {
        const std::string stripped = ALLTRIM(value.text());
        return EMPTY(stripped) || stripped.find_first_not_of('0') == std::string::npos;
    }
    case 'N': return value.number().value() != 0;
    default: return true;
    }
}

std::string COMAS(const Value& number, const Value& width, const Value& decimals, const Value& resultWidth,
                  const Value& european) {
    const Arguments a{"COMAS", {number, width, decimals, resultWidth, european}};
    const double v = a.number(number).value();
    if (width.isNil()) a.fail();  // the picture width is required
    const int pictureWidth = a.count(width, 0);
    const int places = std::max(a.count(decimals, 0), 0);  // no decimals below 1
    const int shownWidth = a.count(resultWidth, pictureWidth);
    const bool europeanMarks = a.logical(european, true);

    const std::string decimalPart = places > 0 ? "." + std::string(static_cast<std::size_t>(places), '9') : "";
    const int maskCount = pictureWidth - LEN(decimalPart);
    std::string_view integerPart;
    if (maskCount > 0) {
        const std::size_t taken = std::min<std::size_t>(static_cast<std::size_t>(maskCount), kThousandsMask.size());
        integerPart = kThousandsMask.substr(kThousandsMask.size() - taken);
    }
    if (!integerPart.empty() && integerPart.front() == ',') integerPart.remove_prefix(1);
    const std::string picture = std::string(integerPart) + decimalPart;

    int intPositions = 0;
    for (const char c : integerPart) intPositions += c == '9';
    std::string text = fillPicture(picture, digitString(v, intPositions, places), europeanMarks);

    if (LEN(text) > shownWidth) text = std::string(static_cast<std::size_t>(std::max(pictureWidth, 0)), '*');
    if (shownWidth <= 0) return {};
    if (LEN(text) > shownWidth) return text.substr(0, static_cast<std::size_t>(shownWidth));
    return padLeft(text, static_cast<std::size_t>(shownWidth));
}

std::optional<std::string> ajustaText(std::string_view fieldText, const Value& fill, const Value& side) {
    const Arguments a{"AJUSTA", {fill, side}};
    const Justify j = justifyOf(a, fill, side);
    std::string text;
    for (const char c : ALLTRIM(fieldText))
        if (c != ' ') text += c;
    return filled(text, LEN(fieldText) - LEN(text), j);
}

std::string JUST(const Value& text, const Value& fill, const Value& side, const Value& strip) {
    const Arguments a{"JUST", {text, fill, side, strip}};
    if (text.type() != 'C') a.fail();
    const int length = LEN(text.text());
    const std::string stripped = a.logical(strip, true) ? ALLTRIM(text.text()) : text.text();
    const Justify j = justifyOf(a, fill, side);
    return filled(stripped, length - LEN(stripped), j).value_or(stripped);
}

// "h:m:s": hours * 3600 + minutes * 60 + seconds; "h:m": hours * 3600 + minutes * 60; "h": hours.
Number TIME2SEC(const Value& clock) {
    if (clock.type() != 'C') return Number::whole(-1);
    const std::string text = ALLTRIM(clock.text());
    const Number hour = Number::whole(kSecondsPerHour);
    const Number minute = Number::whole(kSecondsPerMinute);
    const std::size_t first = text.find(':');
    if (first == std::string::npos) return VAL(text) * hour;
    const Number hours = VAL(std::string_view(text).substr(0, first)) * hour;
    const std::string_view rest = std::string_view(text).substr(first + 1);
    const std::size_t second = rest.find(':');
    if (second == std::string_view::npos) return hours + VAL(rest) * minute;
    return (hours + VAL(rest.substr(0, second)) * minute) + VAL(rest.substr(second + 1));
}

Number TIMETOSEC(const Value& clock) { return TIME2SEC(clock); }

std::string FCRLF(Value& counter) {
    const Arguments a{"FCRLF", {counter}};
    counter = Value(a.number(counter) + Number::whole(1));
    return "\r\n";
}

Number PORCENTA(const Value& percentage, const Value& base) {
    const Arguments a{"PORCENTA", {percentage, base}};
    const Number pct = a.number(percentage);
    return (pct / Number::whole(kPercent)) * a.number(base);
}

std::string LETRADNI(const Value& number) {
    const Arguments a{"LETRADNI", {number}};
    const double n = a.number(number).value();
    if (!(n >= 0 && n <= kLargestExactWhole) || n != std::trunc(n)) a.fail();
    // The remainder of the division by 23, exact for every whole number a double holds.
    const auto remainder = static_cast<std::size_t>(std::fmod(n, kDniDivisor));
    return std::string(1, kDniLetters[remainder]);
}

}  // namespace zentrav
