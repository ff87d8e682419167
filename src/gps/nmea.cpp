#include "gps/nmea.h"

#include <cmath>
#include <cstdint>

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
    bool more = true;
    while (k < count && more) {
        const std::size_t at = text.find(delimiter);
        if (at == std::string_view::npos) {
            out[k++] = text;
            more = false;
        } else {
            out[k++] = text.substr(0, at);
            text.remove_prefix(at + 1);
        }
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
    std::int32_t result = 0;
    for (std::size_t i = 0; i < n; ++i) {
        int v = static_cast<unsigned char>(text[i]);
        if (v >= 97) v -= 39;
        if (v >= 65) v -= 7;
        const int digit = ((v - 48) % 256 + 256) % 256;
        const double place = std::pow(16.0, static_cast<double>(n - i - 1));
        result = toInt32(static_cast<double>(result) + digit * place);
    }
    return result;
}

bool CHKSUM(std::string_view piece) {
    const std::size_t star = piece.find('*');  // position p - 1, counted from 0
    const std::size_t p = star == std::string_view::npos ? 0 : star + 1;
    const std::string_view field = p < piece.size() ? piece.substr(p, 2) : std::string_view();
    const int expected = HEXTODEC(field);
    int computed = piece.empty() ? 0 : static_cast<unsigned char>(piece[0]);
    for (std::size_t i = 1; i + 1 < p; ++i) computed = NXOR(computed, static_cast<unsigned char>(piece[i]));
    return expected == computed;
}

}  // namespace zentrav
