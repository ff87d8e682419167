// SPDX-License-Identifier: GPL-3.0-or-later
// The character sets of tables. A table's header names the code page of its texts in its language
// byte (byte 29): the program's own character set is Windows-1252, and tables made elsewhere may
// be in another one. Texts go to the program in Windows-1252 and come back in the table's code
// page; index keys and UPPER() work on the table's own bytes.
//
//   language byte   code page
//   0x00            none declared: taken as Windows-1252 (the program's files before it declared it)
//   0x01            DOS 437 (US)
//   0x02            DOS 850 (international)
//   0x03 0x57-0x59  Windows-1252 (Western European)
//   0xC8            Windows-1250 (Central European)
//   any other       not known: texts pass unchanged, and expressions that need the case rules
//                   (UPPER) are a run-time error
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zentrav {

enum class CodePage : std::uint16_t { Unknown = 0, Dos437 = 437, Dos850 = 850, Windows1250 = 1250, Windows1252 = 1252 };

// The language byte the program writes into the tables it creates.
constexpr std::uint8_t kLanguageByteWindows1252 = 0x03;

CodePage codePageOfLanguageByte(std::uint8_t languageByte);

// The text in upper case by the code page's own letters: a-z, and each accented letter whose
// capital exists in the same code page ("á" of DOS 850, 0xA0, gives "Á", 0xB5; "á" of DOS 437
// stays, that code page has no "Á"). An unknown code page is the caller's to refuse.
std::string upperIn(CodePage codePage, std::string_view text);

// Between the table's code page and the program's Windows-1252, byte for byte; a character the
// other side does not have becomes "?". An unknown code page passes the bytes unchanged.
std::string toProgramText(CodePage codePage, std::string_view text);
std::string fromProgramText(CodePage codePage, std::string_view text);

}  // namespace zentrav
