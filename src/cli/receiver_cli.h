// SPDX-License-Identifier: GPL-3.0-or-later
// What the receiver's commands (nmea, watch, gps-sim) share: the receiver's members as JSON, the
// input cut into reads, and the end of a run on Ctrl-C.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.h"

namespace zentrav {
class TGps;
}

namespace zentrav::cli {

constexpr int kExitFailure = 1;

// Every member of the receiver as one JSON object on one line, in declaration order of the names
// shown; null for a member with no value.
std::string receiverJson(const TGps& g);

// The input cut into reads: lines (each with its line end) or blocks of a fixed size, taken from
// the descriptor as they come, so that a live stream is answered tick by tick. A line keeps at
// most one sentence's worth (kSentenceBytes) and the rest of a longer one is skipped and counted:
// memory stays small and time linear whatever the input.
class ReadSource {
public:
    ReadSource(int fd, bool lines, int size) : fd_(fd), lines_(lines), size_(static_cast<std::size_t>(size)) {}
    // The next read, or nothing at the end of the input.
    std::optional<std::string> next();
    bool failed() const { return failed_; }
    // Lines longer than a sentence, and the bytes skipped of them.
    std::uint64_t longLines() const { return longLines_; }
    std::uint64_t skippedBytes() const { return skipped_; }

private:
    bool fill();
    std::optional<std::string> nextBlock();

    int fd_;
    bool lines_;
    std::size_t size_;
    std::string chunk_;  // bytes read and not yet taken, from at_
    std::size_t at_ = 0;
    std::string line_;   // the line under way, as far as it is kept
    bool skipping_ = false;
    bool eof_ = false;
    bool failed_ = false;
    std::uint64_t longLines_ = 0;
    std::uint64_t skipped_ = 0;
};

// Tells on standard error, as one line, why a log of the receiver could not be written ("who:
// LOG detenido: ...: reason: path"), when it could not be; true then (the run ends with status 1).
bool reportLogFailure(TGps& gps, const std::string& who);

// Set by Ctrl-C, a closed terminal or a polite kill once stopOnSignals() has run: the loops of the
// commands end at their next turn.
extern volatile sig_atomic_t g_stop;
void stopOnSignals();

void addNmeaCommand(std::vector<Command>& table);
void addWatchCommand(std::vector<Command>& table);
void addGpsSimCommand(std::vector<Command>& table);

}  // namespace zentrav::cli
