// SPDX-License-Identifier: GPL-3.0-or-later
// A table file of any bytes read as a position log: every export, the trip's figures and its
// picture. The bytes are the whole file (header, field descriptors, records); a table the layer
// refuses is a RuntimeError, anything it opens must export without a crash, as valid UTF-8 (what
// every reader of these formats needs), and without an empty KML time.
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

// Well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF).
bool validUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
        const unsigned char c = b(i);
        std::size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((b(i + k) & 0xC0) != 0x80) return false;
        if ((c == 0xE0 && b(i + 1) < 0xA0) || (c == 0xED && b(i + 1) > 0x9F) || (c == 0xF0 && b(i + 1) < 0x90) ||
            (c == 0xF4 && b(i + 1) > 0x8F))
            return false;
        i += n;
    }
    return true;
}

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
            if (!validUtf8(out.text())) __builtin_trap();
            if (format == TrackFormat::Kml && out.text().find("<when></when>") != std::string::npos) __builtin_trap();
        }
        TripStats stats;
        TrackPoint p;
        log.seek(1);
        while (log.next(p)) stats.add(p);
        stats.lines();
        PlotSummary summary;
        if (!validUtf8(svgOf(plotTrack(log, markers, PlotOptions{}, summary)))) __builtin_trap();
    } catch (const RuntimeError&) {
        // A table the layer refuses, or nothing to draw: a clear error, which is what is wanted.
    }
    return 0;
}
