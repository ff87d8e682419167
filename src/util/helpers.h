// SPDX-License-Identifier: GPL-3.0-or-later
// Stateless helpers for forms and reports: emptiness of a value, number text with thousands
// separators, justification with a fill character, clock texts to seconds, a counted line break,
// a percentage and the check letter of a Spanish identity number (DNI).
//
// Arguments are values of any type, given by position; a trailing argument left out (the value
// with no value, Value()) takes its default. An argument of the wrong type raises RuntimeError
// ("Error de argumento", the helper's name, the arguments), which ends the program through its
// error handler.
//
// Side codes of JUST and AJUSTA: "D" fills on the left so that the text ends at the right edge,
// "I" fills on the right; lower case is accepted; any other code adds no fill.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/number.h"
#include "core/value.h"

namespace zentrav {

// Is the value empty? A text: when, stripped, nothing but blanks or only the digit 0 (any number
// of them) is left ("", "   ", " 000 "; not "0.0" or "00A"). A number: true when it is NOT zero
// (the opposite of the rule for texts). A date, a logical or no value: true.
bool VACIO(const Value& value);

// Number text with thousands separators. The picture is cut from the right end of
// "999,999,...,999" (13 groups) to the picture width, less "." and the decimals; a leading comma is
// dropped. European marks (the default) write "." between thousands and "," before the decimals.
// A separator shows only after a digit (a minus sign moves right to touch the digits); a number
// too wide for its digit positions shows "*" in each digit and separator position; a text longer
// than the result width becomes picture-width asterisks; the result is padded on the left (or cut)
// to the result width.
//   COMAS(1234567.891, 12, 2) gives "1.234.567,89"; COMAS(1234, 8) gives "   1.234".
// Defaults: decimals 0, result width the picture width, European marks true. The picture width is
// required.
std::string COMAS(const Value& number, const Value& width, const Value& decimals = {},
                  const Value& resultWidth = {}, const Value& european = {});

// The new contents of an edit field justified in place (the kit's AJUSTA wraps it around a field):
// the field's text stripped at both ends and rid of every inner space, filled with the first
// character of `fill` (default "0") to the field's full length, on the side of `side` (default
// "D"). nullopt when the side code is neither "D" nor "I": the field stays as it is.
//   "12 3  " gives "000123"; with fill "*" and side "I", "123***".
std::optional<std::string> ajustaText(std::string_view fieldText, const Value& fill = {}, const Value& side = {});

// A text justified to its own length: stripped at both ends (unless `strip` is false; inner spaces
// stay) and filled with the first character of `fill` (default "0") on the side of `side`
// (default "D"); with any other side code the stripped text is returned.
//   JUST("  7") gives "007"; JUST("ab ", "*", "I") gives "ab*".
std::string JUST(const Value& text, const Value& fill = {}, const Value& side = {}, const Value& strip = {});

// Seconds of a clock text "h:m:s" or "h:m" (each field the leading number of its part, fields after
// the third ignored); a text with no colon is a number of hours, like "h:" ("2" is 2:00, 7200 s).
// A value that is not a text gives -1.
Number TIME2SEC(const Value& clock);
Number TIMETOSEC(const Value& clock);

// Carriage return and line feed; the caller's counter (a number) grows by 1.
std::string FCRLF(Value& counter);

// percentage / 100 * base, a computed number.
Number PORCENTA(const Value& percentage, const Value& base);

// Check letter of an identity number: the letter "TRWAGMYFPDXBNJZSQVHLCKE" at the number's
// remainder by 23 (12345678 gives "Z"). Defined for whole numbers from 0 up to 2^53 (where a
// double still holds every whole number); a negative, fractional or larger number is an argument
// error like a text: no letter would be right for it.
std::string LETRADNI(const Value& number);

}  // namespace zentrav
