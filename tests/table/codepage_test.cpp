// SPDX-License-Identifier: GPL-3.0-or-later
// The code pages of tables: the language byte read, UPPER() by each code page's own letters, and
// texts between a table's code page and the program's Windows-1252.
#include <gtest/gtest.h>

#include "table/codepage.h"

namespace zentrav {
namespace {

// codePageOfLanguageByte maps several bytes (0x00, 0x03, 0x57) to Windows-1252, and a byte it has
// no page for gives Unknown rather than a default.
TEST(CodePage, LanguageBytes) {
    const struct {
        std::uint8_t byte;
        CodePage page;
    } cases[] = {
        {0x00, CodePage::Windows1252}, {0x01, CodePage::Dos437},      {0x02, CodePage::Dos850},
        {0x03, CodePage::Windows1252}, {0x57, CodePage::Windows1252}, {0xC8, CodePage::Windows1250},
        {0x26, CodePage::Unknown},     {0x64, CodePage::Unknown},
    };
    // The byte is streamed as int because a std::uint8_t would print as a character.
    for (const auto& c : cases) EXPECT_EQ(codePageOfLanguageByte(c.byte), c.page) << int(c.byte);
}

// upperIn raises only the letters whose capital exists in that same page, so one byte can change
// in one page and stay in another: a acute becomes 0xB5 in DOS 850 but stays 0xA0 in DOS 437.
TEST(CodePage, UpperByTheCodePagesOwnLetters) {
    const struct {
        const char* what;
        CodePage page;
        std::string in, out;
    } cases[] = {
        {"1252: accents, s caron, y diaeresis", CodePage::Windows1252, "a\xe1\xf1\x9a\xff\xdf", "A\xc1\xd1\x8a\x9f\xdf"},
        {"1252: division sign and micro stay", CodePage::Windows1252, "\xf7\xb5", "\xf7\xb5"},
        {"850: a acute, o acute, n tilde", CodePage::Dos850, "\xa0\xa2\xa4", "\xb5\xe0\xa5"},
        {"850: the dotless i does not become I", CodePage::Dos850, "\xd5", "\xd5"},
        {"437: e acute, n tilde", CodePage::Dos437, "\x82\xa4", "\x90\xa5"},
        {"437: a acute has no capital there", CodePage::Dos437, "\xa0", "\xa0"},
        {"1250: a ogonek, l stroke, o double acute", CodePage::Windows1250, "\xb9\xb3\xf5", "\xa5\xa3\xd5"},
    };
    for (const auto& c : cases) EXPECT_EQ(upperIn(c.page, c.in), c.out) << c.what;
}

TEST(CodePage, TextsBetweenTheTableAndTheProgram) {
    const struct {
        const char* what;
        CodePage page;
        std::string table, program;  // the same text in both, when it exists in both
    } cases[] = {
        {"850", CodePage::Dos850, "cami\xa2n \xa5 \x9a", "cami\xf3n \xd1 \xdc"},
        {"437", CodePage::Dos437, "\x87\x81", "\xe7\xfc"},
        {"1250", CodePage::Windows1250, "\x8a\xe9", "\x8a\xe9"},
        {"1252", CodePage::Windows1252, "\x80\xba", "\x80\xba"},
        {"unknown: unchanged", CodePage::Unknown, "\xa0\xab", "\xa0\xab"},
    };
    // Each case is checked both ways, so every byte listed must have a counterpart in the other
    // encoding; Unknown passes bytes through unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(toProgramText(c.page, c.table), c.program) << c.what;
        EXPECT_EQ(fromProgramText(c.page, c.program), c.table) << c.what;
    }
    // A character with no counterpart becomes one '?', so the length is kept; these cases stay
    // outside the round-trip loop because '?' cannot be turned back.
    EXPECT_EQ(toProgramText(CodePage::Dos850, "\xb0\xc9"), "??") << "box drawing has no Windows-1252 character";
    EXPECT_EQ(fromProgramText(CodePage::Dos850, "\x80"), "?") << "the euro sign has no DOS 850 byte";
    EXPECT_EQ(fromProgramText(CodePage::Windows1250, "\xf1\xe1"), "?\xe1") << "1250 has an a acute but no n tilde";
}

}  // namespace
}  // namespace zentrav
