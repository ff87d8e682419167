// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/text.h"

#include <array>
#include <cstdint>

namespace zentrav {

namespace {

// Leading trims and EMPTY use this set; trailing trims drop spaces only.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Unicode of the bytes 0x80 to 0x9F in Windows-1252; the five unassigned bytes keep their C1 code.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes below 0x80 and from 0xA0 on keep their own value as the code point; only 0x80 to 0x9F go
// through the table.
char32_t unicodeOf(unsigned char b) { return (b >= 0x80 && b <= 0x9F) ? kHigh[b - 0x80] : b; }

// Three bytes are enough for every code unicodeOf returns. Example: byte 0xE9 gives 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

void upperInPlace(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

std::string UPPER(std::string_view text) {
    std::string s(text);
    upperInPlace(s);
    return s;
}

std::string upperLatin1(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        const auto b = static_cast<unsigned char>(c);
        // Lower-case accented bytes move down by 32, as ASCII letters do. ß (0xDF) lies outside
        // the range and stays, and 0xF7 is excluded.
        if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7)) c = static_cast<char>(b - 32);
        else if (b == 0x9A || b == 0x9C || b == 0x9E) c = static_cast<char>(b - 16);  // š œ ž
        else if (b == 0xFF) c = static_cast<char>(0x9F);                             // ÿ
    }
    return s;
}

std::string lowerLatin1(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        const auto b = static_cast<unsigned char>(c);
        // The mirror of upperLatin1: 0xC0 to 0xDE move up by 32, except 0xD7.
        if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7)) c = static_cast<char>(b + 32);
        else if (b == 0x8A || b == 0x8C || b == 0x8E) c = static_cast<char>(b + 16);  // Š Œ Ž
        else if (b == 0x9F) c = static_cast<char>(0xFF);                             // Ÿ
    }
    return s;
}

std::string LTRIM(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i])) ++i;
    return std::string(text.substr(i));
}

std::string RTRIM(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && text[n - 1] == ' ') --n;
    return std::string(text.substr(0, n));
}

// RTRIM of LTRIM, cut from the view at once: every locator the great circle reads passes here.
std::string ALLTRIM(std::string_view text) {
    std::size_t first = 0;
    while (first < text.size() && isBlank(text[first])) ++first;
    std::size_t end = text.size();
    while (end > first && text[end - 1] == ' ') --end;
    return std::string(text.substr(first, end - first));
}

bool EMPTY(std::string_view text) {
    for (char c : text)
        if (!isBlank(c)) return false;
    // The empty text counts as empty.
    return true;
}

std::string SUBSTR(std::string_view text, int pos, int length) {
    // substr clips the length at the end: SUBSTR("ABC", 3, 5) gives "C", while positions 0 and 4
    // give "".
    if (pos < 1 || length <= 0 || static_cast<std::size_t>(pos) > text.size()) return {};
    return std::string(text.substr(static_cast<std::size_t>(pos - 1), static_cast<std::size_t>(length)));
}

// The cast to unsigned char keeps bytes from 128 up positive: "º" gives 186.
int ASC(std::string_view text) { return text.empty() ? 0 : static_cast<unsigned char>(text[0]); }

// The mask wraps any int: 256 gives 0 and -1 gives 255.
std::string CHR(int n) { return std::string(1, static_cast<char>(static_cast<unsigned char>(n & 0xFF))); }

std::string padLeft(std::string_view text, std::size_t width, char fill) {
    if (text.size() >= width) return std::string(text);
    return std::string(width - text.size(), fill) + std::string(text);
}

std::string padRight(std::string_view text, std::size_t width, char fill) {
    // Cuts first, then fills up to the width, so the result is always exactly width long.
    std::string s(text.substr(0, width));
    s.append(width - s.size(), fill);
    return s;
}

std::string toUtf8(std::string_view bytes) {
    std::string out;
    // The output has at least one byte per input byte, so the input size is a lower bound.
    out.reserve(bytes.size());
    for (char c : bytes) appendUtf8(out, unicodeOf(static_cast<unsigned char>(c)));
    return out;
}

std::string fromUtf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        char32_t c = 0;
        std::size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
            c = b & 0x07;
        } else {
            // A byte that cannot start a sequence (a continuation byte, or 0xF8 and above) becomes
            // one '?' and is skipped alone.
            out += '?';
            ++i;
            continue;
        }
        bool ok = i + len <= utf8.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto cb = static_cast<unsigned char>(utf8[i + k]);
            if ((cb & 0xC0) != 0x80) ok = false;
            else c = (c << 6) | (cb & 0x3F);
        }
        // A sequence that is truncated or has a bad continuation byte gives '?' for its first byte
        // only; decoding starts again at the next byte.
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        i += len;
        // Code points that Windows-1252 shares with Latin-1 go straight back to their byte.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        char mapped = '?';
        for (std::size_t k = 0; k < kHigh.size(); ++k)
            if (kHigh[k] == c) mapped = static_cast<char>(0x80 + k);
        out += mapped;
    }
    return out;
}

}  // namespace zentrav
