// SPDX-License-Identifier: GPL-3.0-or-later
// The checks of reception: the token rule, hexadecimal values and the sentence checksum.
#include "gps/nmea.h"

#include <gtest/gtest.h>

namespace zentrav {
namespace {

using namespace std::string_literals;

// The table fixes these rules for STRTOKEN. Tokens count from 1, and an n below 1 gives an empty
// token. One leading delimiter is skipped, but ",,A" still yields an empty first token. The text
// ends at its first NUL. With the delimiter ";," only the semicolon splits. An empty delimiter
// leaves the whole text as token 1. A piece after a "$" keeps its CRLF.
TEST(Nmea, TokenRule) {
    const struct {
        std::string text;
        int n;
        std::string delimiter;
        std::string token;
    } cases[] = {
        {"A,,B", 1, ",", "A"},
        {"A,,B", 2, ",", ""},
        {"A,,B", 3, ",", "B"},
        {"A,,B", 4, ",", ""},
        {",A", 1, ",", "A"},
        {",,A", 1, ",", ""},
        {",,A", 2, ",", "A"},
        {"A,", 1, ",", "A"},
        {"A,", 2, ",", ""},
        {"A,", 3, ",", ""},
        {"", 1, ",", ""},
        {"A,B", 0, ",", ""},
        {"A,B", -1, ",", ""},
        {"A,B\0,C"s, 2, ",", "B"},
        {"A,B\0,C"s, 3, ",", ""},
        {"\0A,B"s, 1, ",", ""},
        {"A;B,C", 2, ";,", "B,C"},
        {"A B", 2, " ", "B"},
        {"A,B", 1, "", "A,B"},
        {"A,B", 2, "", ""},
        {"$GPGGA,1*47\r\n$GPRMC,2*6A\r\n", 1, "$", "GPGGA,1*47\r\n"},
        {"$GPGGA,1*47\r\n$GPRMC,2*6A\r\n", 2, "$", "GPRMC,2*6A\r\n"},
        {"$GPGGA,1*47\r\n$GPRMC,2*6A\r\n", 3, "$", ""},
        {"C*47\r\n$GPRMC", 1, "$", "C*47\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(STRTOKEN(c.text, c.n, c.delimiter), c.token) << c.text << " token " << c.n;
        // splitTokens is checked against the same table only where it applies: a single delimiter
        // character and an n of at least 1. A case with an n past the six views would expect an
        // empty token.
        if (c.delimiter.size() == 1 && c.n >= 1) {
            std::string_view views[6];
            splitTokens(c.text, c.delimiter[0], views, 6);
            EXPECT_EQ(c.n <= 6 ? std::string(views[c.n - 1]) : std::string(), c.token) << c.text << " split " << c.n;
        }
    }
    // With no delimiter argument, STRTOKEN splits on the blank.
    EXPECT_EQ(STRTOKEN("A B"s, 1), "A") << "the blank is the default delimiter";
}

// Characters outside the hexadecimal digits do not stop HEXTODEC. Each adds a value of its own,
// and the total wraps in 32 bits. For example, "47" is 4*16+7=71, "80000000" is the most negative
// int, and in "100000000" the ninth digit shifts the 1 out, leaving 0.
TEST(Nmea, HexadecimalValues) {
    const struct {
        std::string text;
        int value;
    } cases[] = {
        {"", 0},         {"0", 0},          {"9", 9},           {"47", 71},          {"6a", 106},
        {"6A", 106},     {"FF", 255},       {"ff", 255},        {"G", 16},           {"g", 16},
        {"\r", 221},     {"\n", 218},       {" ", 240},         {"*", 250},          {"0047", 71},
        {"7FFFFFFF", 2147483647},           {"80000000", -2147483647 - 1},            {"FFFFFFFF", -1},
        {"100000000", 0},                   {std::string(300, 'F'), -1},
        {std::string(6, '\r'), 247184301},  {std::string(7, '\r'), -340018259},
        {"ZZZZZZ", 39146835},               {"zzzzzzz", 501079516},
    };
    for (const auto& c : cases) EXPECT_EQ(HEXTODEC(c.text), c.value) << "'" << c.text << "'";
    // There is no expected value for 2000 digits; the call must only give the same result twice.
    EXPECT_EQ(HEXTODEC(std::string(2000, '1')), HEXTODEC(std::string(2000, '1'))) << "long texts are defined";
}

// NXOR is the bitwise exclusive or: 0x47 ^ 0x50 is 0x17, and -1 ^ 0 stays -1.
TEST(Nmea, ExclusiveOr) {
    const struct {
        int a, b, x;
    } cases[] = {{0x47, 0x50, 0x17}, {0, 0, 0}, {255, 255, 0}, {-1, 0, -1}, {0x0F, 0xF0, 0xFF}};
    for (const auto& c : cases) EXPECT_EQ(NXOR(c.a, c.b), c.x) << c.a << " ^ " << c.b;
}

// CHKSUM takes the piece after the "$". The XOR of its characters before the first "*" must equal
// the two hexadecimal digits after it, in either case. Whatever follows those two digits is
// ignored, so "*47xyz" and "*6A*00" pass. One digit, no digit, or no "*" fails.
TEST(Nmea, Checksum) {
    const struct {
        std::string piece;
        bool passes;
    } cases[] = {
        {"GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n", true},
        {"GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", true},
        {"GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47xyz", true},
        {"GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*46\r\n", false},
        {"GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*4", false},
        {"GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*", false},
        {"GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", false},
        {"GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,\r\n", false},
        {"GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,N,,*47\r\n", false},
        {"GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n", true},
        {"GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6a\r\n", true},
        {"GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A*00\r\n", true},
        {"*2A", true},  // the first character is always combined, even the "*" itself
        {"", true},     // nothing combined against an empty field: the tick never asks this
    };
    for (const auto& c : cases) EXPECT_EQ(CHKSUM(c.piece), c.passes) << c.piece;
}

// The sum is taken eight bytes at a time: every length around a word's end, and a change in the
// last byte before the "*", which falls in the bytes after the last whole word.
TEST(Nmea, ChecksumOfEveryLengthAroundAWord) {
    // The bodies have 1 to 26 letters, varied by (k*7)%26, and substr(1) drops the "$" that CHKSUM
    // does not take. Flipping 0x20 in the last body byte changes its case and changes the XOR by
    // 0x20, so every changed piece must fail.
    for (std::size_t n = 1; n <= 26; ++n) {
        std::string body;
        for (std::size_t k = 0; k < n; ++k) body += static_cast<char>('A' + (k * 7) % 26);
        const std::string piece = nmeaSentence(body).substr(1);
        EXPECT_TRUE(CHKSUM(piece)) << piece;
        std::string changed = piece;
        changed[n - 1] ^= 0x20;
        EXPECT_FALSE(CHKSUM(changed)) << changed;
    }
}

// nmeaSentence builds the wrapping that CHKSUM checks: "$", the body, "*", two uppercase
// hexadecimal digits and CRLF. An empty body sums to 00.
TEST(NmeaSentence, WritesTheChecksumAReceiverWould) {
    EXPECT_EQ(nmeaSentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
              "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n");
    EXPECT_EQ(nmeaSentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"),
              "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n");
    EXPECT_EQ(nmeaSentence(""), "$*00\r\n");
}

}  // namespace
}  // namespace zentrav
