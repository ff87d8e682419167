// SPDX-License-Identifier: GPL-3.0-or-later
// The figures of a trip, gathered point by point: how many points, when, how far, how fast, where
// (bounding box) and which locator squares and subsquares it visited, in order of first visit,
// with the time it entered each subsquare and the time it spent there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "track/tracklog.h"

namespace zentrav {

// A subsquare of a trip: when the trip first entered it, and how long it stayed in it in all.
struct SquareTime {
    std::string locator;                   // "JM19JK"
    std::optional<std::int64_t> entered;   // the time of its first point with a time
    std::int64_t seconds = 0;
};

class TripStats {
public:
    void add(const TrackPoint& point);

    std::uint64_t points() const { return points_; }
    // The earliest and the latest time (a log extended by several runs need not be in order).
    std::optional<std::int64_t> firstTime() const { return firstTime_; }
    std::optional<std::int64_t> lastTime() const { return lastTime_; }
    // The sum of the great-circle steps from point to point (stepKm), in km.
    double distanceKm() const { return distanceKm_; }
    // Distance over the time from the earliest to the latest time; none without a span of time.
    std::optional<double> meanSpeedKmh() const;
    // The receiver's own highest speed over ground in the log.
    std::optional<double> maxSpeedKmh() const { return maxSpeedKmh_; }
    double south() const { return south_; }
    double north() const { return north_; }
    double west() const { return west_; }
    double east() const { return east_; }
    double meanLat() const { return points_ ? latSum_ / static_cast<double>(points_) : 0; }
    const std::vector<std::string>& squares() const { return squares_; }        // "JM19"
    const std::vector<std::string>& subsquares() const { return subsquares_; }  // "JM19JK"
    // The subsquares in the order of first visit. The time from one point to the next counts for
    // the subsquare of the first of them (the log does not say where the trip crossed between
    // them); a step longer than kLongestCountedStepSeconds is a gap in the log (the receiver was
    // off), whose time counts nowhere, as does a step back in time (a log extended by an earlier
    // run).
    const std::vector<SquareTime>& squareTimes() const { return squareTimes_; }
    static constexpr std::int64_t kLongestCountedStepSeconds = 300;

    // One line a fact, as `zentrav-cli stats` prints them.
    std::vector<std::string> lines() const;

private:
    std::uint64_t points_ = 0;
    std::optional<std::int64_t> firstTime_, lastTime_;
    double distanceKm_ = 0;
    std::optional<double> maxSpeedKmh_;
    double south_ = 0, north_ = 0, west_ = 0, east_ = 0;
    double latSum_ = 0;
    double lastLat_ = 0, lastLon_ = 0;
    std::vector<std::string> squares_, subsquares_;
    std::unordered_set<std::string> seenSquares_, seenSubsquares_;
    std::string lastLocator_;
    std::vector<SquareTime> squareTimes_;
    std::unordered_map<std::string, std::size_t> squareIndex_;
    std::size_t lastSquare_ = 0;                    // the subsquare of the last point
    std::optional<std::int64_t> lastTimed_;         // the time of the last point, when it had one
};

}  // namespace zentrav
