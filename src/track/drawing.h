// SPDX-License-Identifier: GPL-3.0-or-later
// A picture as a list of simple shapes in pixels (origin top left, y down), built once and drawn
// by any painter: written here as SVG, and rendered to PNG by the Qt painter module (pngrender.h).
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace zentrav {

struct Colour {
    std::uint8_t r = 0, g = 0, b = 0;
    double alpha = 1;  // 0 transparent to 1 opaque
};

struct PointPx {
    double x = 0, y = 0;
};

struct RectShape {
    double x = 0, y = 0, width = 0, height = 0;
    Colour fill;
};

struct PolylineShape {
    std::vector<PointPx> points;
    Colour stroke;
    double width = 1;
    std::string role = {};  // what the line shows, written as its class in SVG ("path", "coast"); may be empty
};

struct CircleShape {
    PointPx centre;
    double radius = 1;
    Colour fill;
    Colour stroke;
    double strokeWidth = 0;  // 0: no outline
    std::string role = {};
};

enum class TextAnchor { Start, Middle, End };

// A line of text whose baseline starts, centres or ends at `at`, in a sans-serif face; a halo is a
// band of the halo colour around the glyphs that keeps the text legible over lines.
struct TextShape {
    PointPx at;
    std::string text;  // UTF-8
    double size = 12;  // pixels
    bool bold = false;
    TextAnchor anchor = TextAnchor::Start;
    Colour fill;
    double haloWidth = 0;  // 0: no halo
    Colour halo{255, 255, 255, 1};
    std::string role = {};
};

using Shape = std::variant<RectShape, PolylineShape, CircleShape, TextShape>;

struct Drawing {
    int width = 0;
    int height = 0;
    std::vector<Shape> shapes;  // painted in order
};

// The drawing as a standalone SVG 1.1 document (UTF-8).
std::string svgOf(const Drawing& drawing);

// The font family both painters ask for.
inline constexpr const char* kDrawingFontFamily = "DejaVu Sans";

}  // namespace zentrav
