// SPDX-License-Identifier: GPL-3.0-or-later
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

// Appends the text to `out`: runs of bytes that `plain` lets pass as they are, in one piece (most
// texts are one such run); every well-formed multi-byte sequence through `other` (its code point
// and bytes), an ill-formed byte as U+FFFD; every other ASCII byte through `ascii`.
template <class Plain, class Ascii, class Other>
void escapeUtf8(std::string& out, std::string_view text, Plain plain, Ascii ascii, Other other) {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t run = i;
        while (run < text.size() && plain(static_cast<unsigned char>(text[run]))) ++run;
        out.append(text.data() + i, run - i);
        i = run;
        if (i == text.size()) break;
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ascii(text[i]);
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        const std::size_t n = utf8Sequence(text.substr(i), cp);
        if (n == 0) {
            other(0xFFFD, kReplacement);
            ++i;
        } else {
            other(cp, text.substr(i, n));
            i += n;
        }
    }
}

bool printableAscii(unsigned char c) { return c >= 0x20 && c < 0x7F; }

}  // namespace

std::string xmlEscaped(std::string_view utf8) {
    std::string out;
    appendXmlEscaped(out, utf8);
    return out;
}

void appendXmlEscaped(std::string& out, std::string_view utf8) {
    escapeUtf8(
        out, utf8,
        [](unsigned char c) {
            return (printableAscii(c) && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'') || c == 0x7F ||
                   c == '\t' || c == '\n';
        },
        [&](char c) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += ' ';  // a control character, which XML 1.0 has no place for
            }
        },
        [&](std::uint32_t cp, std::string_view bytes) {
            if (cp == 0xFFFE || cp == 0xFFFF) out += ' ';
            else out += bytes;
        });
}

std::string jsonQuoted(std::string_view utf8) {
    std::string out;
    appendJsonQuoted(out, utf8);
    return out;
}

void appendJsonQuoted(std::string& out, std::string_view utf8) {
    out += '"';
    escapeUtf8(
        out, utf8, [](unsigned char c) { return printableAscii(c) && c != '"' && c != '\\'; },
        [&](char c) {
            switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default: {  // the other control characters and DEL
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += esc;
            }
            }
        },
        [&](std::uint32_t, std::string_view bytes) { out += bytes; });
    out += '"';
}

}  // namespace zentrav
