// SPDX-License-Identifier: GPL-3.0-or-later
// A log as a track for the programs people open tracks with, and its markers as waypoints:
//
//   format   file                     track                              per point
//   GPX      GPX 1.1, UTF-8           trk of trkseg of trkpt             ele, time, sat
//   KML      KML 2.2 with Google's    gx:MultiTrack of gx:Track          when, altitude; speed (m/s)
//            gx extension                                                and satellites as arrays
//   GeoJSON  RFC 7946                 LineString, or MultiLineString     altitude; times in the
//                                     with several segments              "coordTimes" property
//   CSV      RFC 4180, UTF-8          one row a record, the table's      every field as stored
//                                     columns after a header line        (dates as YYYY-MM-DD)
//
// Points keep record order. A gap in time longer than the split gap (or a step back in time)
// starts a new segment. The records are read once, as the export goes; the lists that a format
// wants after others (KML, GeoJSON) wait in temporary files, so memory stays flat whatever the
// size of the log.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "track/output.h"
#include "track/tracklog.h"

namespace zentrav {

enum class TrackFormat { Gpx, Kml, GeoJson, Csv };

// "gpx", "kml", "geojson", "csv".
std::optional<TrackFormat> trackFormatNamed(std::string_view name);
// By the file's extension, case not significant: .gpx, .kml, .geojson or .json, .csv.
std::optional<TrackFormat> trackFormatOfFile(std::string_view path);

constexpr double kDefaultSplitGapSeconds = 300;

// Starts a new segment at the first point and after a gap in time longer than the split gap or a
// step back in time; a point without a time continues the segment it is in.
class SegmentSplitter {
public:
    explicit SegmentSplitter(double splitGapSeconds) : gap_(splitGapSeconds) {}
    bool startsSegment(const TrackPoint& point);

private:
    double gap_;
    bool first_ = true;
    bool timed_ = false;  // a time was seen: last_ holds the latest
    std::int64_t last_ = 0;
};

struct ExportSummary {
    std::uint64_t points = 0;
    std::uint64_t segments = 0;
    std::uint64_t waypoints = 0;
    std::uint32_t leftOut = 0;  // records without a position
    std::uint32_t deleted = 0;
    std::uint32_t unfit = 0;    // figures out of range left out of their points (TrackLog::unfit)
};

// Writes the whole log (from its first record) and the markers; a CSV file holds the log alone
// and takes no markers. RuntimeError from the table layer or the sink.
ExportSummary exportTrack(TrackLog& log, const std::vector<Marker>& markers, TrackFormat format,
                          double splitGapSeconds, ByteSink& out);

}  // namespace zentrav
