// SPDX-License-Identifier: GPL-3.0-or-later
// Text inside the formats the program writes for other programs: XML (GPX, KML, SVG) and JSON
// (GeoJSON, the command line's JSON lines). One writer for each, so that every output escapes
// alike.
//
// Input is UTF-8. A byte sequence that is not UTF-8 (a file name in another encoding, a damaged
// text) becomes U+FFFD, so that the output is always valid UTF-8 and every reader takes it.
#pragma once

#include <string>
#include <string_view>

namespace zentrav {

// XML character data or an attribute value: & < > " ' as entities. Control characters have no
// place in XML 1.0 and become blanks (tab and line feed stay), as do U+FFFE and U+FFFF.
//   Fuente & "km 3" <norte>   ->   Fuente &amp; &quot;km 3&quot; &lt;norte&gt;
std::string xmlEscaped(std::string_view utf8);
void appendXmlEscaped(std::string& out, std::string_view utf8);

// A JSON string, quotes included (RFC 8259): " and \ escaped, \n \r \t \b \f by their short
// escapes, every other control character and DEL as \u00XX.
//   Año "1"\<tab>   ->   "Año \"1\"\\\t"
std::string jsonQuoted(std::string_view utf8);
void appendJsonQuoted(std::string& out, std::string_view utf8);

}  // namespace zentrav
