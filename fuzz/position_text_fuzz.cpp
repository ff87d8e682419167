// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a coordinate text pasted by a user: read in every form; a position found is written
// in every form, each of which reads back, and measured against a fixed point on the ellipsoid. A
// text that is no position has a one-line reason. Nothing may crash or throw.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "geo/coordinates.h"
#include "geo/ellipsoid.h"
#include "geo/extlocator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentrav;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    locatorCentre(text);
    const PositionReading reading = readPosition(text);
    if (!reading.position) {
        if (reading.error.empty() || reading.error.find('\n') != std::string::npos) __builtin_trap();
        return 0;
    }
    const PositionForms forms = formsOf(*reading.position);
    for (const std::string& written : {forms.dms, forms.utmText, forms.mgrs, forms.locator10})
        if (!readPosition(written).position) __builtin_trap();
    ellipsoidPath(*reading.position, GeoPoint{0, 0});
    return 0;
}
