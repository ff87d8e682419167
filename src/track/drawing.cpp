// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/drawing.h"

#include <cstdio>

#include "track/markup.h"

namespace zentrav {

namespace {

std::string num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    // "12.50" gives "12.5", "12.00" gives "12": the picture is the same, the file smaller.
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? "0" : s;
}

// Each channel as two lower-case hex digits: red 255, green 128, blue 0 gives "#ff8000".
std::string colour(const Colour& c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}

// fill="#rrggbb" with its opacity when not opaque.
std::string paint(const char* what, const Colour& c) {
    std::string out = std::string(" ") + what + "=\"" + colour(c) + "\"";
    // An alpha of 1 or more writes no opacity attribute; 0.5 is written as "0.5" through num.
    if (c.alpha < 1) out += std::string(" ") + what + "-opacity=\"" + num(c.alpha) + "\"";
    return out;
}

// class="role" when the shape says what it shows.
std::string roleOf(const std::string& role) { return role.empty() ? std::string() : " class=\"" + xmlEscaped(role) + "\""; }

// A visitor over Shape: each overload appends one element and its newline to the shared string, so
// elements follow the drawing's order and later shapes paint over earlier ones.
struct SvgShape {
    std::string& out;
    void operator()(const RectShape& r) const {
        out += "<rect x=\"" + num(r.x) + "\" y=\"" + num(r.y) + "\" width=\"" + num(r.width) + "\" height=\"" +
               num(r.height) + "\"" + paint("fill", r.fill) + "/>\n";
    }
    void operator()(const PolylineShape& p) const {
        out += "<polyline" + roleOf(p.role) + " fill=\"none\"" + paint("stroke", p.stroke) + " stroke-width=\"" + num(p.width) +
               "\" stroke-linejoin=\"round\" stroke-linecap=\"round\" points=\"";
        for (std::size_t i = 0; i < p.points.size(); ++i)
            out += (i ? " " : "") + num(p.points[i].x) + "," + num(p.points[i].y);
        out += "\"/>\n";
    }
    void operator()(const CircleShape& c) const {
        out += "<circle" + roleOf(c.role) + " cx=\"" + num(c.centre.x) + "\" cy=\"" + num(c.centre.y) + "\" r=\"" + num(c.radius) + "\"" +
               paint("fill", c.fill);
        // The stroke attributes are written only for a positive width, leaving a fill-only circle
        // otherwise.
        if (c.strokeWidth > 0) out += paint("stroke", c.stroke) + " stroke-width=\"" + num(c.strokeWidth) + "\"";
        out += "/>\n";
    }
    void operator()(const TextShape& t) const {
        // Any anchor other than Middle or End is written as start.
        const char* anchor = t.anchor == TextAnchor::Middle ? "middle" : t.anchor == TextAnchor::End ? "end" : "start";
        out += "<text" + roleOf(t.role) + " x=\"" + num(t.at.x) + "\" y=\"" + num(t.at.y) + "\" font-size=\"" + num(t.size) +
               "\" text-anchor=\"" + anchor + "\"" + (t.bold ? " font-weight=\"bold\"" : "") + paint("fill", t.fill);
        // An SVG stroke is centred on the glyph outline and paint-order puts it under the fill, so
        // the width is doubled to leave haloWidth showing outside the letters.
        if (t.haloWidth > 0)
            out += paint("stroke", t.halo) + " stroke-width=\"" + num(t.haloWidth * 2) +
                   "\" stroke-linejoin=\"round\" paint-order=\"stroke\"";
        out += ">" + xmlEscaped(t.text) + "</text>\n";
    }
};

}  // namespace

std::string svgOf(const Drawing& d) {
    // The viewBox equals width and height, so shape coordinates are in the same units as the image
    // size.
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
                      std::to_string(d.width) + "\" height=\"" + std::to_string(d.height) + "\" viewBox=\"0 0 " +
                      std::to_string(d.width) + " " + std::to_string(d.height) + "\" font-family=\"" +
                      kDrawingFontFamily + ", sans-serif\">\n";
    for (const Shape& s : d.shapes) std::visit(SvgShape{out}, s);
    return out + "</svg>\n";
}

}  // namespace zentrav
