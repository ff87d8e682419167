// SPDX-License-Identifier: GPL-3.0-or-later
// Text primitives. Inside the program a text is a byte string in the single-byte Western European
// character set (Windows-1252, ISO 8859-1 for case): LEN counts bytes and "º" is byte 186.
// Conversion to and from UTF-8 happens only where text leaves or enters the program.
#pragma once

#include <string>
#include <string_view>

namespace zentrav {

// a-z turned into A-Z; every other byte unchanged.
std::string UPPER(std::string_view text);
// The same rule on a text the caller owns, without a copy.
void upperInPlace(std::string& text);
// Case rules of ISO 8859-1 as code page 1252 shows them: also the accented letters (á to Á,
// ñ to Ñ) and š œ ž ÿ (to Š Œ Ž Ÿ, bytes 0x8A 0x8C 0x8E 0x9F); ß and the sign ÷ stay.
std::string upperLatin1(std::string_view text);
std::string lowerLatin1(std::string_view text);

// Leading blanks (space, tab, carriage return, line feed) removed.
std::string LTRIM(std::string_view text);
// Trailing spaces removed.
std::string RTRIM(std::string_view text);
// Both: leading blanks of every kind, trailing spaces.
std::string ALLTRIM(std::string_view text);

// True when the text is empty or holds only spaces, tabs, carriage returns and line feeds.
bool EMPTY(std::string_view text);

inline int LEN(std::string_view text) { return static_cast<int>(text.size()); }

// `length` characters from position `pos` (counted from 1), as far as the text reaches; a
// position beyond the end gives the empty text.
std::string SUBSTR(std::string_view text, int pos, int length = 1);

// Code (0-255) of the first character; 0 for the empty text.
int ASC(std::string_view text);
// One character whose code is n modulo 256 (-1 gives 255).
std::string CHR(int n);

// Right-aligned in `width` characters (padded with blanks on the left, never cut).
std::string padLeft(std::string_view text, std::size_t width, char fill = ' ');
// Left-aligned in exactly `width` characters: padded with `fill` on the right, cut when longer.
std::string padRight(std::string_view text, std::size_t width, char fill = ' ');

// Windows-1252 bytes to UTF-8, and back (characters outside Windows-1252 become "?").
std::string toUtf8(std::string_view bytes);
std::string fromUtf8(std::string_view utf8);

}  // namespace zentrav
