// SPDX-License-Identifier: GPL-3.0-or-later
// A picture of a trip: the path in an equirectangular projection scaled to fit (the aspect
// corrected by the cosine of the mean latitude), over the Maidenhead grid of squares (2 degrees of
// longitude by 1 of latitude, each labelled with its 4-character locator, the squares the trip
// visited shaded), with start and end marked, the markers labelled, a scale bar in km and a caption
// with the trip's figures.
#pragma once

#include <cstdint>
#include <vector>

#include "track/drawing.h"
#include "track/tracklog.h"

namespace zentrav {

struct PlotOptions {
    int width = 800;
    int height = 600;
    double splitGapSeconds = 300;  // a longer gap in time is not drawn as a line
};

struct PlotSummary {
    std::uint64_t points = 0;
    std::uint32_t leftOut = 0;
    std::uint32_t deleted = 0;
    std::uint32_t unfit = 0;  // figures out of range left out of their points (TrackLog::unfit)
};

// Reads the log twice (figures and extent, then the path); memory holds only what is drawn, the
// path thinned to a point every pixel or so. RuntimeError when neither the log nor the markers
// hold a position.
Drawing plotTrack(TrackLog& log, const std::vector<Marker>& markers, const PlotOptions& options,
                  PlotSummary& summary);

}  // namespace zentrav
