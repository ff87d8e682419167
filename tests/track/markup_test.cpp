// SPDX-License-Identifier: GPL-3.0-or-later
// The one XML escaper and the one JSON string writer of every output: what each escapes, and
// bytes that are not UTF-8 turned into U+FFFD so that every reader takes the file.
#include "track/markup.h"

#include <gtest/gtest.h>

#include <string>

namespace zentrav {
namespace {

// U+FFFD, the replacement character, encoded in UTF-8.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(Markup, XmlAndJsonOfTheSameTexts) {
    const struct {
        const char* name;
        std::string text;
        std::string xml;
        std::string json;
    } cases[] = {
        {"plain", "gps", "gps", "\"gps\""},
        {"markup characters", "Fuente & \"km 3\" <norte> l'era", "Fuente &amp; &quot;km 3&quot; &lt;norte&gt; l&apos;era",
         "\"Fuente & \\\"km 3\\\" <norte> l'era\""},
        {"a backslash", "a\\b", "a\\b", "\"a\\\\b\""},
        {"tab and line feed", "a\tb\nc", "a\tb\nc", "\"a\\tb\\nc\""},
        {"other control characters", std::string("a\rb\x01" "c\x1f" "d\b\f", 9), "a b c d  ",
         "\"a\\rb\\u0001c\\u001fd\\b\\f\""},
        {"NUL", std::string("a\0b", 3), "a b", "\"a\\u0000b\""},
        {"DEL", "a\x7f", "a\x7f", "\"a\\u007f\""},
        {"accents and the degree sign", "Benicàssim 45º", "Benicàssim 45º", "\"Benicàssim 45º\""},
        {"four bytes", "\xF0\x9F\x8C\x8D", "\xF0\x9F\x8C\x8D", "\"\xF0\x9F\x8C\x8D\""},
        {"Latin-1 bytes", "caf\xe9", "caf" + kFffd, "\"caf" + kFffd + "\""},
        {"a lone continuation byte", "a\x80z", "a" + kFffd + "z", "\"a" + kFffd + "z\""},
        {"an overlong slash", "\xC0\xAF", kFffd + kFffd, "\"" + kFffd + kFffd + "\""},
        {"an overlong of three bytes", "\xE0\x80\xAF", kFffd + kFffd + kFffd, "\"" + kFffd + kFffd + kFffd + "\""},
        {"a surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd, "\"" + kFffd + kFffd + kFffd + "\""},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd, "\"" + kFffd + kFffd + kFffd + kFffd + "\""},
        {"cut at the end", "ab\xE2\x82", "ab" + kFffd + kFffd, "\"ab" + kFffd + kFffd + "\""},
        {"cut by an ASCII byte", "\xE2\x82z", kFffd + kFffd + "z", "\"" + kFffd + kFffd + "z\""},
        {"never in UTF-8", "\xFE\xFF", kFffd + kFffd, "\"" + kFffd + kFffd + "\""},
        {"a non-character XML refuses", "a\xEF\xBF\xBE" "b", "a b", "\"a\xEF\xBF\xBE" "b\""},
        {"the replacement character itself", kFffd, kFffd, "\"" + kFffd + "\""},
        {"empty", "", "", "\"\""},
    };
    // Both writers get the same text. The explicit length 3 keeps the NUL at which a plain literal
    // would end, and split literals stop hex escapes from taking the next letter.
    for (const auto& c : cases) {
        EXPECT_EQ(xmlEscaped(c.text), c.xml) << c.name;
        EXPECT_EQ(jsonQuoted(c.text), c.json) << c.name;
    }
}

}  // namespace
}  // namespace zentrav
