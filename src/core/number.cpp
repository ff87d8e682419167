// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace zentrav {

namespace {

constexpr double kInt32Min = -2147483648.0;
constexpr double kInt32Max = 2147483647.0;
constexpr int kStartDecimals = 2;

// The process-wide decimals setting. computed() reads it at the moment a Number is made, so a
// later setDecimalsSetting leaves Numbers that already exist with the decimals they took.
int g_decimalsSetting = kStartDecimals;

// Decides whether whole() keeps a value as a 32-bit whole number. Both ends are included, so
// -2147483648 is whole and 2147483648 is not.
bool fitsInt32(double v) { return v >= kInt32Min && v <= kInt32Max; }

// Gives width 20 only for the int32 values below -999,999,999 (for example -1000000000); every
// other whole number is 10 wide.
int wholeWidth(double v) { return v < -999999999.0 ? 20 : 10; }

std::string asterisks(std::size_t n) { return std::string(n, '*'); }

std::string padLeft(const std::string& s, std::size_t width) {
    // Never cuts: a text already as wide as the field comes back unchanged, so callers must check
    // the width themselves.
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// Sign, whole part and decimals of v laid out in intPositions + point + decimals, or empty when the
// whole part does not fit. keepNegativeZero writes "-0" for a negative value that rounds to zero.
std::string layout(double v, int intPositions, int decimals, bool keepNegativeZero) {
    // Rounds before the sign is chosen, so a value that rounds to zero drops its sign unless
    // keepNegativeZero is set. Example: -0.004 at 2 decimals gives isZero; STR writes "0.00" after
    // nine blanks of padding, while fixedFormat(-0.004, 3, 2) writes " -0.00".
    const RoundedDigits d = roundDigits(v, decimals);
    const bool negative = std::signbit(v) && (keepNegativeZero || !d.isZero);
    const std::string whole = (negative ? "-" : "") + d.whole;
    // The sign counts against intPositions: 1234 or -123 in 3 positions gives empty, and the
    // callers turn that into asterisks.
    if (static_cast<int>(whole.size()) > intPositions) return {};
    std::string text = padLeft(whole, static_cast<std::size_t>(intPositions));
    if (decimals > 0) text += "." + d.fraction;
    return text;
}

}  // namespace

int decimalsSetting() { return g_decimalsSetting; }
void setDecimalsSetting(int decimals) { g_decimalsSetting = decimals; }

int computedWidth(double v) { return (v > -999999999.0 && v < 10000000000.0) ? 10 : 20; }

// A value outside 32 bits stays a double with 0 decimals and the computed width. For example 3e9
// is not whole, with width 10 (it is below 1e10) and 0 decimals.
Number Number::whole(double v) {
    Number n;
    n.v_ = v;
    if (fitsInt32(v)) {
        n.whole_ = true;
        n.width_ = wholeWidth(v);
        n.decimals_ = 0;
    } else {
        n.whole_ = false;
        n.width_ = computedWidth(v);
        n.decimals_ = 0;
    }
    return n;
}

// Takes the decimals setting now: with the starting setting of 2, 1/3 carries 2 decimals.
Number Number::computed(double v) { return withAttributes(v, false, computedWidth(v), g_decimalsSetting); }

// Width is always 10 here, whatever the size of v.
Number Number::literal(double v, int decimals) { return withAttributes(v, false, 10, decimals); }

Number Number::withAttributes(double v, bool isWhole, int width, int decimals) {
    Number n;
    n.v_ = v;
    n.whole_ = isWhole;
    n.width_ = width;
    n.decimals_ = decimals;
    return n;
}

// Two whole operands go through whole(), so a sum that leaves 32 bits turns into a double:
// 2147483647 + 1 gives 2147483648 with 0 decimals. Otherwise the result keeps the larger decimals:
// 1.5 (1) + 2.25 (2) gives 3.75 with 2.
Number operator+(const Number& a, const Number& b) {
    const double v = a.v_ + b.v_;
    if (a.whole_ && b.whole_) return Number::whole(v);
    return Number::withAttributes(v, false, computedWidth(v), std::max(a.decimals_, b.decimals_));
}

// Subtraction is addition of the negation, so it follows the same attribute rules as +.
Number operator-(const Number& a, const Number& b) { return a + (-b); }

// Decimals add up: 1.5 (1) * 2.25 (2) gives 3.375 with 3, and a whole number times 2.25 keeps 2.
Number operator*(const Number& a, const Number& b) {
    const double v = a.v_ * b.v_;
    if (a.whole_ && b.whole_) return Number::whole(v);
    return Number::withAttributes(v, false, computedWidth(v), a.decimals_ + b.decimals_);
}

Number operator/(const Number& a, const Number& b) {
    // A zero divisor gives a whole 0, not a double. Every other quotient is computed, even 4/2,
    // which carries the decimals setting.
    if (b.v_ == 0) return Number::whole(0);
    return Number::computed(a.v_ / b.v_);
}

Number operator%(const Number& a, const Number& b) {
    if (b.v_ == 0) return Number::whole(0);
    // fmod keeps the sign of a: -7 % 3 gives -1, a computed double.
    return Number::computed(remainder(a.v_, b.v_));
}

Number Number::operator-() const {
    Number n = *this;
    n.v_ = -v_;
    // Only the width is recomputed; whole_ and decimals_ are kept. A whole 1000000000 becomes
    // -1000000000 with width 20.
    if (whole_) n.width_ = fitsInt32(n.v_) ? wholeWidth(n.v_) : computedWidth(n.v_);
    else n.width_ = computedWidth(n.v_);
    return n;
}

Number INT(const Number& x) {
    // A whole number is returned as it is; anything else is truncated through the nudge and made
    // whole, or a 0-decimal double when it lies outside 32 bits.
    if (x.isWhole()) return x;
    return Number::whole(INT(x.value()));
}

double ROUND(double x, int n) {
    // Zero returns at once, so rounding never yields a negative zero here.
    if (x == 0) return 0;
    // Powers of ten up to 10^22 are exact doubles, the same that pow gives; a table spares the
    // call in the great-circle figures, which round five times per pair of locators.
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr int kExactPowers = sizeof kPowersOfTen / sizeof kPowersOfTen[0];
    // Any n outside the table, negative ones included, falls back to pow.
    const double scale = (n >= 0 && n < kExactPowers) ? kPowersOfTen[n] : std::pow(10.0, n);
    // Worked example: ROUND(-1.25, 1) has scale 10, so q = -125, then -130, then -13; truncating
    // gives -13, and -13 / 10 gives -1.3, which is half away from zero.
    double q = x * (10 * scale);
    q = x > 0 ? q + 5 : q - 5;
    q = q / 10;
    q = q * kWholeNudge;
    return n == 0 ? std::trunc(q) : std::trunc(q) / scale;  // a division by 1 changes nothing
}

Number ROUND(const Number& x, int n) {
    const double v = ROUND(x.value(), n);
    // n = 0 gives a whole number, or a double beyond 32 bits. With n > 0 a result that is integral
    // keeps width 10 (ROUND(2.999, 2) gives 3 with 2 decimals); any other result takes the
    // computed width.
    if (n == 0) return Number::whole(v);
    const bool integral = v == std::trunc(v);
    return Number::withAttributes(v, false, integral ? 10 : computedWidth(v), n);
}

Number ABS(const Number& x) {
    // Keeps every attribute, width included: a whole -1000000000 keeps width 20 after it turns
    // positive.
    return Number::withAttributes(std::fabs(x.value()), x.isWhole(), x.width(), x.decimals());
}

double remainder(double x, double y) {
    if (y == 0) return 0;
    return std::fmod(x, y);
}

double divide(double x, double y) { return y == 0 ? 0 : x / y; }

RoundedDigits roundDigits(double v, int decimals) {
    RoundedDigits r;
    const std::size_t dec = static_cast<std::size_t>(std::max(decimals, 0));
    r.fraction.assign(dec, '0');
    r.whole = "0";
    const double mag = std::fabs(v);
    // Zero, infinity and NaN all give "0", zero decimals and isZero.
    if (mag == 0 || !std::isfinite(mag)) return r;

    // Sixteen significant digits d0.d1...d15 times 10^exp: the text of "%.15e", written by
    // to_chars (the same digits, correctly rounded, several times faster than printf).
    char buf[40];
    // The text has the form d.ddddddddddddddde±XX. digits takes the first digit and the fifteen
    // after the point, skipping the point at buf[1].
    const char* const end = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::scientific, 15).ptr;
    char digits[16];
    digits[0] = buf[0];
    std::copy(buf + 2, buf + 17, digits + 1);
    // Starts just past the 'e'. The loop below skips the sign and reads the exponent digits.
    const char* e = std::find(static_cast<const char*>(buf), end, 'e') + 1;
    const bool negativeExp = *e == '-';
    int exp = 0;
    for (++e; e < end; ++e) exp = exp * 10 + (*e - '0');
    if (negativeExp) exp = -exp;

    // Digits that stand at or above 10^-decimals; the next one decides the rounding.
    const long keep = static_cast<long>(exp) + 1 + decimals;
    // Below half of the last place the value rounds to zero: 0.0004 at 2 decimals gives keep = -4
    // + 1 + 2 = -1.
    if (keep < 0) return r;
    const std::size_t n = static_cast<std::size_t>(keep);
    std::string kept;
    kept.reserve(std::max(n, dec) + 2);
    // Places past the sixteenth significant digit are filled with zeros: 1e20 at 0 decimals keeps
    // 16 digits and 5 zeros.
    for (std::size_t i = 0; i < n; ++i) kept += i < 16 ? digits[i] : '0';
    // The first dropped digit decides the rounding. The carry runs through trailing nines, and a
    // new leading 1 is added when all of them were nines: 9.996 at 2 decimals keeps "999", which
    // becomes "1000", giving whole "10" and fraction "00".
    if (n < 16 && digits[n] >= '5') {
        std::size_t i = kept.size();
        while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
        if (i > 0) ++kept[i - 1];
        else kept.insert(kept.begin(), '1');
    }

    // Pads on the left so that at least one whole digit stands before the decimals. Example: 0.006
    // at 2 decimals has keep = 0; the rounding digit 6 turns the empty kept into "1", which pads
    // to "001", giving fraction "01" and whole "0".
    if (kept.size() < dec + 1) kept.insert(0, dec + 1 - kept.size(), '0');
    const std::size_t wholeLength = kept.size() - dec;
    r.fraction.assign(kept, wholeLength, dec);
    const std::size_t firstNonZero = kept.find_first_not_of('0');
    r.isZero = firstNonZero == std::string::npos;
    // Leading zeros are dropped from the whole part. When no whole digit is non-zero, whole stays
    // "0".
    if (firstNonZero < wholeLength) r.whole.assign(kept, firstNonZero, wholeLength - firstNonZero);
    return r;
}

std::string STR(const Number& x) {
    // A whole number shows no decimals even when decimals_ is set. total is the full field used
    // for asterisks.
    const int dec = x.isWhole() ? 0 : x.decimals();
    const std::size_t total = static_cast<std::size_t>(x.width() + (dec > 0 ? dec + 1 : 0));
    if (!std::isfinite(x.value())) return asterisks(total);
    const std::string text = layout(x.value(), x.width(), dec, false);
    return text.empty() ? asterisks(total) : text;
}

std::string fixedFormat(double v, int intPositions, int decimals) {
    std::string text;
    if (std::isfinite(v)) text = layout(v, intPositions, decimals, true);
    if (!text.empty()) return text;
    // A failure keeps the picture's shape: for example "***.**" for 2 decimals.
    std::string stars = asterisks(static_cast<std::size_t>(intPositions));
    if (decimals > 0) stars += "." + asterisks(static_cast<std::size_t>(decimals));
    return stars;
}

PictureLayout pictureLayout(std::string_view picture) {
    PictureLayout l;
    const std::size_t point = picture.find('.');
    // Only the position of the point counts, not which characters the picture holds: "99." gives 2
    // and 0.
    l.intPositions = static_cast<int>(point == std::string_view::npos ? picture.size() : point);
    l.decimals = point == std::string_view::npos ? 0 : static_cast<int>(picture.size() - point - 1);
    return l;
}

std::string fixedFormat(double v, std::string_view picture) {
    const PictureLayout l = pictureLayout(picture);
    return fixedFormat(v, l.intPositions, l.decimals);
}

Number VAL(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t start = i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t numberAt = i;
    int digits = 0;
    int wholeDigits = 0;
    int decimals = 0;
    bool point = false;
    std::uint64_t mantissa = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            // Only the first 19 digits reach the mantissa; any longer number has more than 15
            // digits and takes the from_chars path.
            if (digits < 19) mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            ++digits;
            if (point) ++decimals;
            else ++wholeDigits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // No digit at all ("-", ".", "abc") gives a whole 0.
    if (digits == 0) return Number::whole(0);
    // Up to 15 digits are an exact integer and 10^22 is an exact double, so one division gives the
    // correctly rounded value, as the full conversion would (and many times faster).
    constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    double v = 0;
    if (digits <= 15 && decimals <= 22) {
        // "1.852" gives 1852 / 1e3.
        v = static_cast<double>(mantissa) / kPow10[decimals];
    } else {
        // The slice starts after the sign, which is applied later, and ends at the first character
        // that is not read.
        const std::string_view number = text.substr(numberAt, i - numberAt);
        const auto read = std::from_chars(number.data(), number.data() + number.size(), v);
        // Digits beyond the range of a double read as infinity, which every display shows as
        // asterisks; digits below its smallest value read as 0.
        if (read.ec == std::errc::result_out_of_range) {
            // With no point, find returns npos, so any non-zero digit counts as a whole digit.
            const bool nonZeroWhole = number.find_first_of("123456789") < number.find('.');
            v = nonZeroWhole ? HUGE_VAL : 0.0;
        }
    }
    if (negative) v = -v;
    // The width is that of the sign and whole part as written.
    const int written = (point ? wholeDigits : digits) + (i > start && negative ? 1 : 0);
    if (!point) {
        Number n = Number::whole(v);
        // Past 32 bits ("3000000000") the double that whole() makes is returned as it is, with its
        // computed width. A typed "-0" stays whole, holding -0.0 with width 2.
        return n.isWhole() ? Number::withAttributes(v, true, std::max(written, 1), 0) : n;
    }
    // "5." has a point but no digits after it: it is a double with 0 decimals.
    return Number::withAttributes(v, false, std::max(written, 1), decimals);
}

std::size_t scanNumber(std::string_view text) {
    const auto digitsAt = [&](std::size_t i) {
        std::size_t n = 0;
        while (i + n < text.size() && text[i + n] >= '0' && text[i + n] <= '9') ++n;
        return n;
    };
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    const std::size_t whole = digitsAt(i);
    i += whole;
    std::size_t fraction = 0;
    if (i < text.size() && text[i] == '.') {
        fraction = digitsAt(i + 1);
        // A bare point, with or without a sign, is not a number.
        if (whole == 0 && fraction == 0) return 0;
        i += 1 + fraction;
    }
    if (whole == 0 && fraction == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
        const std::size_t exponent = digitsAt(j);
        // An 'e' with no digit after it is left out: "2.5E" gives 3.
        if (exponent > 0) i = j + exponent;
    }
    return i;
}

std::string shortestText(double v) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

std::string decimalText(double v, int decimals) {
    constexpr int kMostDecimals = 20;
    // The largest double has 309 digits before the point.
    char buf[320 + kMostDecimals];
    const int places = std::clamp(decimals, 0, kMostDecimals);
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, places);
    std::string text(buf, res.ptr);
    if (!std::isfinite(v)) return text;
    if (text.find('.') != std::string::npos) {
        // Only texts with a point lose trailing zeros: "524.1420" gives "524.142", and "1.000"
        // gives "1." and then "1".
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    // -0.0001 at 3 decimals gives "-0.000", then "-0", and so "0".
    return text == "-0" ? "0" : text;
}

}  // namespace zentrav
