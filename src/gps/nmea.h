// SPDX-License-Identifier: GPL-3.0-or-later
// The checks of NMEA 0183 reception: the token rule that cuts a text into numbered fields, the
// exclusive or, hexadecimal values and the sentence checksum.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zentrav {

// Token rule, for a delimiter other than a blank (only the first character of `delimiter` counts):
//   - the text ends at its first NUL byte;
//   - one delimiter at the very start is skipped (",A" gives A as token 1; ",,A" gives an empty
//     token 1 and A as token 2);
//   - every other delimiter ends a token, so two in a row enclose an empty token and a delimiter
//     at the end is followed by an empty token ("A," gives A and an empty token 2);
//   - tokens count from 1; a token beyond the last, and token 0 or less, is the empty text.
// An empty delimiter leaves the text whole: it is token 1.
std::string STRTOKEN(std::string_view text, int n, std::string_view delimiter = " ");

// The same rule in one pass: views of tokens 1 to `count` of the text into `out` (missing tokens
// empty). The views point into `text`.
void splitTokens(std::string_view text, char delimiter, std::string_view* out, std::size_t count);

// Bitwise exclusive or of two whole numbers.
int NXOR(int a, int b);

// Value of a hexadecimal text. Each byte v, from the left, counts as the digit
// ((v >= 97 ? v - 39 : v) then (>= 65 ? - 7), minus 48) modulo 256 times 16 to the power of the
// places after it; the sum is taken in double precision and cut to a 32-bit integer after every
// character (a sum beyond 32 bits wraps around as a 32-bit integer does). "0"-"9", "A"-"F" and
// "a"-"f" are the usual digits ("47" gives 71, "6a" 106); other bytes are not refused ("G" counts
// 16, a carriage return 221). The empty text gives 0.
int HEXTODEC(std::string_view text);

// The checksum of one piece of a read (the text after a "$"): the exclusive or of the codes of the
// characters before the first "*" must equal the value of the two characters after it. With no
// "*" the first two characters are taken as the checksum and only the first character is combined,
// so a sentence without a checksum field never passes. What follows the two checksum characters
// (the line end) plays no part.
bool CHKSUM(std::string_view piece);

// A whole sentence as a receiver sends it: "$", the body, "*", the exclusive or of the body's
// characters in two upper-case hexadecimal digits, CR LF.
std::string nmeaSentence(std::string_view body);

}  // namespace zentrav
