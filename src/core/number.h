// SPDX-License-Identifier: GPL-3.0-or-later
// The number rules of the whole program: the two kinds of number, whole parts, rounding,
// remainders, division, and how numbers become text and text becomes a number.
// Every module that shows or stores a number goes through here.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace zentrav {

// A whole number (32-bit signed) or a double, with the display width and decimals used when it
// becomes text without an explicit format.
//
//   kind                                   width                          decimals
//   whole number                           10; 20 below -999,999,999      0
//   computed double (/, %, SIN, ...)       10 in (-999,999,999, 1e10)     the decimals setting
//   sum / difference with a double         as computed                    larger of the operands'
//   product with a double                  as computed                    sum of the operands'
//   literal written with a point (1.852)   10                             digits after the point
//   ROUND to n                             10 when whole, else computed   n (whole for n = 0)
//   INT                                    as whole                       0
//
// Whole numbers are held in the double too (they are exact there), so that a typed "-0" keeps its
// sign: the degrees of an angle in the southern or western band within one degree show as "-0".
class Number {
public:
    Number() = default;
    static Number whole(double v);        // v must be integral; a value beyond 32 bits becomes a 0-decimal double
    static Number computed(double v);     // a double carrying the decimals setting
    static Number literal(double v, int decimals);  // a literal with a point, e.g. literal(1.852, 3)
    static Number withAttributes(double v, bool isWhole, int width, int decimals);

    double value() const { return v_; }
    bool isWhole() const { return whole_; }
    int width() const { return width_; }
    int decimals() const { return decimals_; }

    friend Number operator+(const Number& a, const Number& b);
    friend Number operator-(const Number& a, const Number& b);
    friend Number operator*(const Number& a, const Number& b);
    friend Number operator/(const Number& a, const Number& b);  // always a double; by zero gives 0
    friend Number operator%(const Number& a, const Number& b);  // sign of a; by zero gives 0
    Number operator-() const;

private:
    double v_ = 0;
    bool whole_ = true;
    int width_ = 10;
    int decimals_ = 0;
};

// The process-wide decimals setting: 2 at start, 6 from the first decoded GGA sentence on.
int decimalsSetting();
void setDecimalsSetting(int decimals);

// Width rule of a computed double (10 when -999,999,999 < x < 10,000,000,000, else 20).
int computedWidth(double v);

// Whole part, truncated toward zero after multiplying by 1 + 2^-52, so that a value one unit in the
// last place below a whole number counts as that whole number (46.99999999999999 gives 47).
// Inline: the locator takes six whole parts in a row for every position.
inline constexpr double kWholeNudge = 1.0000000000000002;  // 1 + 2^-52
inline double INT(double x) { return std::trunc(x * kWholeNudge); }
Number INT(const Number& x);

// Rounding half away from zero to n >= 0 decimals, in the fixed order of operations:
// q = x * (10 * 10^n); q +/- 5; q / 10; q * (1 + 2^-52); truncate; / 10^n.
double ROUND(double x, int n);
Number ROUND(const Number& x, int n);

Number ABS(const Number& x);

// Remainder with the sign of x, computed exactly (fmod); 0 when y is 0.
double remainder(double x, double y);
// Quotient; 0 when y is 0.
double divide(double x, double y);

// Text of a number in its own width and decimals (a double with d > 0 decimals takes
// width + 1 + d characters). Too wide or not finite: asterisks over the whole width.
std::string STR(const Number& x);

// Fixed-format text of a picture such as "999", "99.99" or "999.999999": intPositions places for
// the sign and the whole part, then a point and `decimals` digits. A value that does not fit shows
// an asterisk in every digit position and keeps the point. A negative zero shows its sign ("-0"):
// that is how the degrees of the band within one degree south or west are written.
std::string fixedFormat(double v, int intPositions, int decimals);

// The picture's layout: digit positions before the point and after it ("999.999999" gives 3 and 6).
struct PictureLayout {
    int intPositions = 0;
    int decimals = 0;
};
PictureLayout pictureLayout(std::string_view picture);
std::string fixedFormat(double v, std::string_view picture);

// Text to number: leading blanks skipped, an optional sign, digits with at most one point; reading
// stops at the first other character; no digit gives 0. Without a point the result is whole, with
// one its decimals are the digits written after the point. A typed "-0" keeps its sign.
Number VAL(std::string_view text);

// Length of the number written at the start of a text in the usual forms of scripts and web pages:
// an optional sign, digits with at most one point (".5" and "5." included), then optionally an
// exponent (e or E, an optional sign, digits; taken only when a digit follows). 0 when the text
// does not start with a number. "2.5E" gives 3 (the E is not an exponent), "1e-12" gives 5.
std::size_t scanNumber(std::string_view text);

// Digits of |v| rounded half away from zero to `decimals` places, looking at no more than 16
// significant digits. Returns the whole part and the decimals as text without a sign or a point.
struct RoundedDigits {
    std::string whole;     // at least "0"
    std::string fraction;  // exactly `decimals` digits
    bool isZero = true;    // every digit is 0
};
RoundedDigits roundDigits(double v, int decimals);

// The shortest decimal text that reads back to the same double ("39.4375", "2.7916666666666665").
std::string shortestText(double v);

// A measured value as people write it: rounded to nearest at `decimals` places (0 to 20; a tie,
// which only a value exact in binary can be, to even), then without trailing zeros or a trailing
// point, and without a sign when every digit written is 0 ("39.4375", "-0.125", "0", "524.142").
// Each quantity has its own places, which fit what it
// measures (decimal degrees 9, seconds of arc 4, kilometres 3). A value that is not finite is
// written as to_chars writes it ("inf", "-inf", "nan"): JSON writers put null instead.
std::string decimalText(double v, int decimals);

}  // namespace zentrav
