// SPDX-License-Identifier: GPL-3.0-or-later
#include "gps/nmea.h"

#include <cmath>
#include <cstdint>

#include "core/bytewords.h"

namespace zentrav {

namespace {

std::string_view untilNul(std::string_view text) {
    const std::size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// A double cut to 32 bits: truncated toward zero, wrapping around beyond the 32-bit range.
std::int32_t toInt32(double v) {
    if (!std::isfinite(v)) return 0;
    v = std::trunc(v);
    if (v >= -2147483648.0 && v <= 2147483647.0) return static_cast<std::int32_t>(v);
    double m = std::fmod(v, 4294967296.0);
    if (m < 0) m += 4294967296.0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(m));
}

}  // namespace

void splitTokens(std::string_view text, char delimiter, std::string_view* out, std::size_t count) {
    text = untilNul(text);
    if (!text.empty() && text.front() == delimiter) text.remove_prefix(1);
    std::size_t k = 0;
    while (k < count) {
        const std::size_t at = text.find(delimiter);
        if (at == std::string_view::npos) {
            out[k++] = text;
            break;
        }
        out[k++] = text.substr(0, at);
        text.remove_prefix(at + 1);
    }
    for (; k < count; ++k) out[k] = {};
}

std::string STRTOKEN(std::string_view text, int n, std::string_view delimiter) {
    if (n < 1) return {};
    if (delimiter.empty()) return n == 1 ? std::string(untilNul(text)) : std::string();
    text = untilNul(text);
    const char d = delimiter.front();
    if (!text.empty() && text.front() == d) text.remove_prefix(1);
    for (int k = 1; k < n; ++k) {
        const std::size_t at = text.find(d);
        if (at == std::string_view::npos) return {};
        text.remove_prefix(at + 1);
    }
    return std::string(text.substr(0, text.find(d)));
}

int NXOR(int a, int b) { return a ^ b; }

int HEXTODEC(std::string_view text) {
    const std::size_t n = text.size();
    // Up to six characters the sum stays below 2^31 (255 * 0x111111): whole numbers give the same
    // result as the double sums, without a power per character (the checksum field has two).
    constexpr std::size_t kExactDigits = 6;
    if (n <= kExactDigits) {
        std::int32_t sum = 0;
        for (const char c : text) {
            int v = static_cast<unsigned char>(c);
            if (v >= 97) v -= 39;
            if (v >= 65) v -= 7;
            sum = sum * 16 + ((v - 48) % 256 + 256) % 256;
        }
        return sum;
    }
    std::int32_t result = 0;
    for (std::size_t i = 0; i < n; ++i) {
        int v = static_cast<unsigned char>(text[i]);
        if (v >= 97) v -= 39;
        if (v >= 65) v -= 7;
        const int digit = ((v - 48) % 256 + 256) % 256;
        // 16 to the power of the places after it: exact, and infinite beyond the double range.
        const std::size_t places = n - i - 1;
        const double place = places < 256 ? std::ldexp(1.0, static_cast<int>(4 * places)) : HUGE_VAL;
        result = toInt32(static_cast<double>(result) + digit * place);
    }
    return result;
}

bool CHKSUM(std::string_view piece) {
    const std::size_t star = piece.find('*');  // position p - 1, counted from 0
    const std::size_t p = star == std::string_view::npos ? 0 : star + 1;
    const std::string_view field = p < piece.size() ? piece.substr(p, 2) : std::string_view();
    const int expected = HEXTODEC(field);
    // The first character, then those after it up to the "*" (none without one): the exclusive
    // or of the bytes before the "*", taken a word at a time.
    if (piece.empty()) return expected == 0;
    const std::size_t combined = p > 1 ? p - 1 : 1;
    return expected == xorBytes(piece.data(), combined);
}

std::string nmeaSentence(std::string_view body) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    int sum = 0;
    for (unsigned char c : body) sum = NXOR(sum, c);
    std::string s;
    s.reserve(body.size() + 6);
    s += '$';
    s += body;
    s += '*';
    s += kHex[(sum >> 4) & 0xF];
    s += kHex[sum & 0xF];
    s += "\r\n";
    return s;
}

}  // namespace zentrav
