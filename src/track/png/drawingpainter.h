// SPDX-License-Identifier: GPL-3.0-or-later
// A drawing's shapes (track/drawing.h) painted by Qt's painter: into the image of the PNG module,
// and onto the program's screens (the map of a path).
#pragma once

#include "track/drawing.h"

class QPainter;

namespace zentrav {

// Paints every shape in order, in the drawing's pixels (scale the painter for another size).
// The painter's antialiasing is left as the caller set it.
void paintDrawing(QPainter& painter, const Drawing& drawing);

}  // namespace zentrav
