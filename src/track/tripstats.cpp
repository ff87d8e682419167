// SPDX-License-Identifier: GPL-3.0-or-later
#include "track/tripstats.h"

#include <algorithm>
#include <cstdio>

#include "geo/greatcircle.h"
#include "geo/locator.h"

namespace zentrav {

namespace {

constexpr double kSecondsPerHour = 3600;

// Hours are not wrapped; minutes and seconds take two digits each: 3725 seconds gives "1:02:05".
std::string duration(std::int64_t seconds) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return buf;
}

std::string tenths(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

std::string degrees(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6f", v);
    return buf;
}

// Items are separated by one blank, so {"JM19", "JN10"} gives "JM19 JN10".
std::string joined(const std::vector<std::string>& items) {
    if (items.empty()) return "none";
    std::string out;
    for (const std::string& s : items) out += (out.empty() ? "" : " ") + s;
    return out;
}

}  // namespace

// The first point sets the bounding box to itself and adds no distance. Each later point adds the
// step from the point before it and widens the box.
void TripStats::add(const TrackPoint& p) {
    if (points_ == 0) {
        south_ = north_ = p.lat;
        west_ = east_ = p.lon;
    } else {
        distanceKm_ += stepKm(lastLat_, lastLon_, p.lat, p.lon);
        south_ = std::min(south_, p.lat);
        north_ = std::max(north_, p.lat);
        west_ = std::min(west_, p.lon);
        east_ = std::max(east_, p.lon);
    }
    ++points_;
    latSum_ += p.lat;
    lastLat_ = p.lat;
    lastLon_ = p.lon;
    if (p.time) {
        // With value_or, the first timed point sets both ends. Min and max, rather than first and
        // last, keep the span right when times go back.
        firstTime_ = std::min(firstTime_.value_or(*p.time), *p.time);
        lastTime_ = std::max(lastTime_.value_or(*p.time), *p.time);
    }
    if (p.speedKmh && (!maxSpeedKmh_ || *p.speedKmh > *maxSpeedKmh_)) maxSpeedKmh_ = p.speedKmh;

    // The step from the point before counts for the subsquare that point lay in.
    const std::size_t previousSquare = lastSquare_;
    // A timeless point in between leaves lastTimed_ empty, so the next step counts nowhere. On the
    // first point nothing is indexed while squareTimes_ is still empty. For example, times 100
    // then 160 add 60 s to the previous point's subsquare; 100 then 500 is longer than 300 and
    // adds nothing.
    const std::optional<std::int64_t> previousTime = points_ > 1 ? lastTimed_ : std::nullopt;
    lastTimed_ = p.time;
    if (p.time && previousTime) {
        const std::int64_t step = *p.time - *previousTime;
        if (step > 0 && step <= kLongestCountedStepSeconds) squareTimes_[previousSquare].seconds += step;
    }

    // A trip stays in one subsquare for many points: only a change of it is looked up.
    std::string locator = CALLOC(p.lat, p.lon);
    // lastLocator_ starts empty, so the first point always enters. A return to an earlier
    // subsquare finds its index again through squareIndex_, so its time keeps adding up in one
    // entry.
    if (locator != lastLocator_) {
        if (seenSubsquares_.insert(locator).second) subsquares_.push_back(locator);
        std::string square = locator.substr(0, 4);
        if (seenSquares_.insert(square).second) squares_.push_back(std::move(square));
        const auto [at, added] = squareIndex_.try_emplace(locator, squareTimes_.size());
        if (added) squareTimes_.push_back({locator, std::nullopt, 0});
        lastSquare_ = at->second;
        lastLocator_ = std::move(locator);
    }
    SquareTime& here = squareTimes_[lastSquare_];
    // The first point with a time sets entered, even when earlier points in the subsquare had
    // none.
    if (!here.entered && p.time) here.entered = p.time;
}

std::optional<double> TripStats::meanSpeedKmh() const {
    // firstTime_ and lastTime_ are set together. Equal times give none instead of a division by
    // zero: 12 km over 1800 s is 12 / 0.5 = 24 km/h.
    if (!firstTime_ || *lastTime_ <= *firstTime_) return std::nullopt;
    return distanceKm_ / (static_cast<double>(*lastTime_ - *firstTime_) / kSecondsPerHour);
}

std::vector<std::string> TripStats::lines() const {
    std::vector<std::string> out;
    out.push_back("points: " + std::to_string(points_));
    if (firstTime_)
        out.push_back("time span: " + isoTime(*firstTime_) + " to " + isoTime(*lastTime_) + " (" +
                      duration(*lastTime_ - *firstTime_) + ")");
    else
        out.push_back("time span: none");
    out.push_back("distance: " + tenths(distanceKm_) + " km");
    const std::optional<double> mean = meanSpeedKmh();
    out.push_back("mean speed: " + (mean ? tenths(*mean) + " km/h" : std::string("none")));
    out.push_back("maximum speed: " + (maxSpeedKmh_ ? tenths(*maxSpeedKmh_) + " km/h" : std::string("none")));
    // Without points the box fields still hold 0, which would read as a real position.
    if (points_)
        out.push_back("bounding box: latitude " + degrees(south_) + " to " + degrees(north_) + ", longitude " +
                      degrees(west_) + " to " + degrees(east_));
    else
        out.push_back("bounding box: none");
    out.push_back("squares: " + joined(squares_));
    out.push_back("subsquares: " + joined(subsquares_));
    // One line a subsquare: its locator, when the trip entered it, how long it stayed.
    out.push_back(squareTimes_.empty() ? "time in subsquares: none" : "time in subsquares:");
    for (const SquareTime& t : squareTimes_)
        out.push_back("  " + t.locator + " " + (t.entered ? isoTime(*t.entered) : std::string("-")) + " " +
                      duration(t.seconds));
    return out;
}

}  // namespace zentrav
