#include "track/markup.h"

#include <cstdint>
#include <cstdio>

namespace zentrav {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD, in UTF-8

// The length of the well-formed UTF-8 sequence at the start of s (RFC 3629: no overlong forms,
// no surrogates, nothing above U+10FFFF), 0 when there is none; its code point in `cp`.
std::size_t utf8Sequence(std::string_view s, std::uint32_t& cp) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = b(0);
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    std::size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        if (lead == 0xE0) lo = 0xA0;  // overlong
        if (lead == 0xED) hi = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) lo = 0x90;  // overlong
        if (lead == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    if (s.size() < n || b(1) < lo || b(1) > hi) return 0;
    cp = lead & (0xFF >> (n + 1));
    for (std::size_t i = 1; i < n; ++i) {
        if (i > 1 && (b(i) < 0x80 || b(i) > 0xBF)) return 0;
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    return n;
}

// Walks the text by characters: each ASCII byte to `ascii`, each other well-formed sequence
// (its code point and bytes) to `other`; an ill-formed byte is U+FFFD.
template <class Ascii, class Other>
void walkUtf8(std::string_view text, Ascii ascii, Other other) {
    while (!text.empty()) {
        std::uint32_t cp = 0;
        const std::size_t n = utf8Sequence(text, cp);
        if (n == 0) {
            other(0xFFFD, kReplacement);
            text.remove_prefix(1);
        } else if (n == 1) {
            ascii(text[0]);
            text.remove_prefix(1);
        } else {
            other(cp, text.substr(0, n));
            text.remove_prefix(n);
        }
    }
}

}  // namespace

std::string xmlEscaped(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    walkUtf8(
        utf8,
        [&](char c) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' ? ' ' : c;
            }
        },
        [&](std::uint32_t cp, std::string_view bytes) {
            if (cp == 0xFFFE || cp == 0xFFFF) out += ' ';
            else out += bytes;
        });
    return out;
}

std::string jsonQuoted(std::string_view utf8) {
    std::string out = "\"";
    out.reserve(utf8.size() + 2);
    walkUtf8(
        utf8,
        [&](char c) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(c));
                    out += esc;
                } else {
                    out += c;
                }
            }
        },
        [&](std::uint32_t, std::string_view bytes) { out += bytes; });
    return out + "\"";
}

}  // namespace zentrav
