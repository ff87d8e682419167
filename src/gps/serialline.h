// SPDX-License-Identifier: GPL-3.0-or-later
// A serial line whose speed is found from what it brings. A receiver at another speed than the
// port's gives bytes that no NMEA text has (framing errors, bytes above 0x7E, control codes) or
// printable bytes that never pass a checksum; a port faster than the receiver gives nothing at all
// (every frame a framing error or a break, dropped). So, while the speed is being found, each
// speed is judged from a short read: the first sentence whose checksum passes keeps it; a few
// impossible bytes, a few sentences' worth of bytes without one, or silence on a line that has
// spoken at another speed, move on to the next. Nothing read before the speed is found is handed
// on, so that no fix is ever shown from a wrong speed.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "gps/framer.h"
#include "serial/comport.h"

namespace zentrav {

class SerialLine {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kImpossibleBytes = 3;           // this many bytes no NMEA text has: a wrong speed
    static constexpr std::size_t kJudgeBytes = 4 * 82;   // four sentences' worth without one: a wrong speed
    static constexpr int kSilenceMs = 1200;              // a line that spoke elsewhere and is silent here

    // `fixedBaud` 0: the speed is found, from `firstBaud` on.
    SerialLine(std::string device, int fixedBaud, int firstBaud);
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    bool open(ComFailure* failure);
    void close();
    int fd() const { return fd_; }
    int baud() const { return baud_; }
    bool fixed() const { return fixed_; }
    // The speed is being found: nothing is handed on yet.
    bool judging() const { return judging_; }
    // Bytes that made no sentence have come at some speed since the judging began.
    bool garbage() const { return garbage_; }
    // Anything at all has come since the line was opened.
    bool heardAnything() const { return heard_; }
    // Speeds judged wrong since the judging began.
    int wrongSpeeds() const { return wrongSpeeds_; }
    // Reads at most `max` bytes of what has arrived; while judging, holds them back until a
    // sentence passes. False when the line has hung up (it is closed then).
    bool read(std::string& into, std::size_t max);
    // Judging goes on at the next speed of the hunt.
    void nextSpeed();

private:
    void judge(std::string_view bytes, std::string& into);
    void startJudging();

    std::string device_;
    bool fixed_;
    int baud_;
    int fd_ = -1;
    bool judging_ = false;
    bool garbage_ = false;
    bool heard_ = false;
    int wrongSpeeds_ = 0;
    // The speed being judged.
    NmeaFramer framer_;
    std::size_t bytesHere_ = 0;
    int impossibleHere_ = 0;
    Clock::time_point since_;
    std::string held_;  // the unfinished sentence held back, handed on with the one that passes
};

}  // namespace zentrav
