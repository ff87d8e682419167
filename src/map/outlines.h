// SPDX-License-Identifier: GPL-3.0-or-later
// The world's coastlines and national borders, compiled into the programs: GSHHG's crude
// resolution (about 25 km) as GMT writes it, converted once by tools/world-outlines into the
// compact resource resources/world/outlines.bin (its README says where it comes from, its version
// and its licence, LGPL-3.0-or-later).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "geo/geopoint.h"

namespace zentrav {

enum class OutlineKind { Coast, Border };

struct Outline {
    OutlineKind kind = OutlineKind::Coast;
    std::vector<GeoPoint> points;  // two or more; a closed coastline ends where it began
};

// Every outline of the resource in the programs, coastlines first.
std::vector<Outline> worldOutlines();

// The outlines of a resource in that format (see tools/world-outlines). RuntimeError when it is
// not one: a wrong mark, a number cut short, a position beyond the earth or bytes left over.
std::vector<Outline> decodeOutlines(std::string_view bytes);

}  // namespace zentrav
