// SPDX-License-Identifier: GPL-3.0-or-later
#include "map/outlines.h"

#include <cstdint>

#include "core/error.h"
#include "core/text.h"

namespace zentrav {

// The resource's bytes, generated at build time from resources/world/outlines.bin.
extern const unsigned char kWorldOutlinesData[];
// The length that goes with kWorldOutlinesData. The decoder takes exactly this many bytes as a
// string_view, so no terminator is needed, and one byte too many is reported as bytes after the
// last line.
extern const std::size_t kWorldOutlinesSize;

namespace {

// The first four bytes must be this mark. substr on a shorter or empty input gives fewer bytes,
// which never match, so such input fails here.
constexpr std::string_view kMagic = "ZWO1";
// Positions are stored as whole hundredths of a degree, so kLargestLon is 18000 (180.00°) and
// kLargestLat is 9000.
constexpr double kUnitsPerDegree = 100;  // positions in hundredths of a degree
constexpr std::int64_t kLargestLon = 180 * 100;
constexpr std::int64_t kLargestLat = 90 * 100;
// number() accepts shifts 0, 7, ... 63, so at most ten bytes. The tenth byte keeps only its lowest
// bit, and an eleventh byte (shift 70) is refused.
constexpr int kVarintBits = 63;

// Every decoding failure throws from here, so a damaged resource never yields some of its
// outlines.
[[noreturn]] void corrupt(const char* why) { throw RuntimeError(fromUtf8("Contornos del mundo dañados"), "MAPA", {{'C', why}}); }

class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    // A LEB128 variable-length unsigned number.
    std::uint64_t number() {
        // Each byte adds its low seven bits, least significant group first, and a set high bit
        // means another byte follows. For example, 0xAC 0x02 gives 0x2C | 2 << 7 = 300.
        std::uint64_t value = 0;
        for (int shift = 0;; shift += 7) {
            if (at_ >= bytes_.size()) corrupt("a number cut short");
            if (shift > kVarintBits) corrupt("a number too long");
            const auto byte = static_cast<unsigned char>(bytes_[at_++]);
            value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80)) return value;
        }
    }
    // Zigzag: 0, 1, 2, 3 ... stand for 0, -1, 1, -2 ...
    std::int64_t signedNumber() {
        const std::uint64_t n = number();
        // 3 gives (3 >> 1) ^ -1 = 1 ^ ~0 = -2, and 4 gives 2 ^ 0 = 2.
        return static_cast<std::int64_t>(n >> 1) ^ -static_cast<std::int64_t>(n & 1);
    }
    bool atEnd() const { return at_ == bytes_.size(); }
    std::size_t left() const { return bytes_.size() - at_; }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

}  // namespace

std::vector<Outline> decodeOutlines(std::string_view bytes) {
    if (bytes.substr(0, kMagic.size()) != kMagic) corrupt("not a resource of outlines");
    Reader in(bytes.substr(kMagic.size()));
    const std::uint64_t lines = in.number();
    // Every line takes three bytes at least: a count beyond that is a damaged one.
    if (lines > in.left() / 3) corrupt("more lines than bytes");
    std::vector<Outline> out;
    out.reserve(lines);
    for (std::uint64_t i = 0; i < lines; ++i) {
        Outline o;
        const std::uint64_t kind = in.number();
        if (kind > 1) corrupt("an unknown kind of line");
        o.kind = kind == 0 ? OutlineKind::Coast : OutlineKind::Border;
        const std::uint64_t points = in.number();
        // Each point needs two numbers of at least one byte each, hence left() / 2. The lower
        // bound keeps the header's rule of two or more points.
        if (points < 2 || points > in.left() / 2) corrupt("a wrong count of points");
        o.points.reserve(points);
        // Points are stored as steps from the previous point, starting at 0, 0. Steps (+500, -200)
        // then (+3, +1) give lon 5.00, lat -2.00, then 5.03, -1.99.
        std::int64_t lon = 0, lat = 0;
        for (std::uint64_t k = 0; k < points; ++k) {
            lon += in.signedNumber();
            lat += in.signedNumber();
            // Checked after every step, so no running sum is kept beyond the earth.
            if (lon < -kLargestLon || lon > kLargestLon || lat < -kLargestLat || lat > kLargestLat)
                corrupt("a position beyond the earth");
            // GeoPoint is built latitude first.
            o.points.push_back({static_cast<double>(lat) / kUnitsPerDegree, static_cast<double>(lon) / kUnitsPerDegree});
        }
        out.push_back(std::move(o));
    }
    if (!in.atEnd()) corrupt("bytes after the last line");
    return out;
}

std::vector<Outline> worldOutlines() {
    return decodeOutlines(std::string_view(reinterpret_cast<const char*>(kWorldOutlinesData), kWorldOutlinesSize));
}

}  // namespace zentrav
