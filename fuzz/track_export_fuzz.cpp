// A table file of any bytes read as a position log: every export, the trip's figures and its
// picture. The bytes are the whole file (header, field descriptors, records); a table the layer
// refuses is a RuntimeError, anything it opens must export without a crash.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/error.h"
#include "track/export.h"
#include "track/trackplot.h"
#include "track/tripstats.h"

namespace {

// One file in memory for the whole run, rewritten for each input and opened by its /proc name.
int memoryFile() {
    static const int fd = memfd_create("track_export_fuzz.dbf", 0);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentrav;
    const int fd = memoryFile();
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    try {
        TrackLog log(path);
        std::uint32_t leftOut = 0;
        const std::vector<Marker> markers = readMarkers(path, leftOut);
        for (const TrackFormat format : {TrackFormat::Gpx, TrackFormat::Kml, TrackFormat::GeoJson, TrackFormat::Csv}) {
            StringSink out;
            exportTrack(log, format == TrackFormat::Csv ? std::vector<Marker>{} : markers, format,
                        size % 2 ? 0 : kDefaultSplitGapSeconds, out);
        }
        TripStats stats;
        TrackPoint p;
        log.seek(1);
        while (log.next(p)) stats.add(p);
        stats.lines();
        PlotSummary summary;
        svgOf(plotTrack(log, markers, PlotOptions{}, summary));
    } catch (const RuntimeError&) {
        // A table the layer refuses, or nothing to draw: a clear error, which is what is wanted.
    }
    return 0;
}
