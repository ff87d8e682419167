// SPDX-License-Identifier: GPL-3.0-or-later
// The one scale between dialog units and pixels for the whole program, and the pocket screen the
// layouts are made for.
//
// A dialog unit is a quarter of the average character width of the templates' 8-point font
// horizontally and an eighth of its height vertically. 1.75 pixels a unit both ways makes the main
// menu (138 x 172 units) fill the 240-pixel width of the screen and 301 pixels of its height, so
// that the icon strip, placed in pixels at x 120 to 239 and y 271 to 300, falls inside the menu,
// right of the logo (which ends at 64 units, 112 pixels) and below the group box (112 units,
// 196 pixels).
#pragma once

#include <QRect>
#include <QSize>
#include <cmath>

namespace zentrav {

constexpr double kPixelsPerUnit = 1.75;
constexpr int kScreenWidthPx = 240;
constexpr int kScreenHeightPx = 320;

inline int unitsToPixels(int units) { return static_cast<int>(std::lround(units * kPixelsPerUnit)); }

// Edges are converted one by one, so that controls that meet in units meet in pixels.
inline QRect unitsToPixels(const QRect& units) {
    const int left = unitsToPixels(units.x());
    const int top = unitsToPixels(units.y());
    return QRect(left, top, unitsToPixels(units.x() + units.width()) - left,
                 unitsToPixels(units.y() + units.height()) - top);
}

// A dialog never outgrows the pocket screen: what lies beyond its edge would be out of reach.
inline QSize dialogPixels(const QSize& units) {
    return QSize(std::min(unitsToPixels(units.width()), kScreenWidthPx),
                 std::min(unitsToPixels(units.height()), kScreenHeightPx));
}

}  // namespace zentrav
