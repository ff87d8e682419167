// A position on the earth in signed decimal degrees: south latitudes and west longitudes negative.
#pragma once

namespace zentrav {

struct GeoPoint {
    double lat = 0;
    double lon = 0;
};

}  // namespace zentrav
