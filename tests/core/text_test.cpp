// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text.h"

#include <gtest/gtest.h>

namespace zentrav {
namespace {

// ALLTRIM strips leading tabs, carriage returns, line feeds and spaces, but only trailing spaces,
// as RTRIM does; EMPTY is true for whitespace alone, so " 0 " is not empty.
TEST(Text, CaseTrimAndEmptiness) {
    EXPECT_EQ(UPPER("jm19jk\xe1"), "JM19JK\xe1") << "only a-z change";
    EXPECT_EQ(upperLatin1("\xe1\xf1z\xff\xf7\xdf\x9a\x9c\x9e"), "\xc1\xd1Z\x9f\xf7\xdf\x8a\x8c\x8e");
    EXPECT_EQ(lowerLatin1("\xc1\xd1Z\xd7\x9f\x8a\x8c\x8e"), "\xe1\xf1z\xd7\xff\x9a\x9c\x9e");
    EXPECT_EQ(ALLTRIM("\t\r\n  ab c  "), "ab c");
    EXPECT_EQ(ALLTRIM(" ab\t "), "ab\t") << "only spaces go at the end";
    EXPECT_EQ(ALLTRIM(" \t\r\n "), "");
    EXPECT_EQ(ALLTRIM("ab"), "ab");
    EXPECT_EQ(RTRIM("ab\t "), "ab\t") << "only spaces go at the end";
    EXPECT_TRUE(EMPTY(""));
    EXPECT_TRUE(EMPTY(" \t\r\n"));
    EXPECT_FALSE(EMPTY(" 0 "));
}

// SUBSTR counts from 1 and takes a length: from 3 in "4807.038" with 7 asked, only six characters
// remain, giving "07.038"; starting past the end gives an empty string.
TEST(Text, CharactersAndCodes) {
    EXPECT_EQ(SUBSTR("JM19", 2), "M");
    EXPECT_EQ(SUBSTR("JM19", 5), "");
    EXPECT_EQ(SUBSTR("4807.038", 3, 7), "07.038");
    EXPECT_EQ(ASC(""), 0);
    EXPECT_EQ(ASC("\xba"), 186);
    // CHR wraps its code into one byte: -1 gives 255 and 256 + 65 gives 65.
    EXPECT_EQ(CHR(-1), "\xff");
    EXPECT_EQ(CHR(256 + 65), "A");
    EXPECT_EQ(LEN("\xba"), 1);
}

TEST(Text, Windows1252AndUtf8) {
    EXPECT_EQ(toUtf8("284\xba"), "284\xc2\xba");
    EXPECT_EQ(toUtf8("\x80"), "\xe2\x82\xac");
    EXPECT_EQ(fromUtf8("Mi\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"), "Mi\xe9 \x80 ?");
    EXPECT_EQ(fromUtf8("\xff"), "?") << "a broken sequence is not passed through";
    // Every single byte must come back unchanged through toUtf8 and then fromUtf8.
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        EXPECT_EQ(fromUtf8(toUtf8(byte)), byte) << b;
    }
}

}  // namespace
}  // namespace zentrav
