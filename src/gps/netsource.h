// SPDX-License-Identifier: GPL-3.0-or-later
// The receiver's network sources: raw NMEA over TCP, and gpsd, asked to relay the NMEA sentences
// of its receivers (gpsd's protocol is JSON lines over TCP; its answers are dropped, its sentences
// passed on). Nothing here makes the caller wait: the host's name is looked up on a thread of its
// own, every address is tried as RFC 8305 says, and a connection that drops is taken up again by
// itself, a name lookup and all, every few seconds.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gps/events.h"
#include "gps/lookup.h"
#include "gps/source.h"

namespace zentrav {

constexpr int kLookupWaitMs = 5000;     // a name server that has not answered by then does not
constexpr int kConnectWaitMs = 5000;    // all the addresses of a host tried within this time
constexpr int kAttemptDelayMs = 250;    // the next address is tried when the last has not connected by then
constexpr int kReconnectMs = 1500;      // a dropped connection is taken up again after this long

// The command that asks gpsd for the sentences of every receiver it serves.
constexpr const char* kGpsdWatchNmea = "?WATCH={\"enable\":true,\"nmea\":true};\n";

// Connecting to the addresses of a host without waiting: the first address at once, the next one
// whenever the attempts under way have not connected within kAttemptDelayMs (or all have failed),
// those under way going on meanwhile; the first to connect is kept, the others are closed.
class Connector {
public:
    using Clock = EventSet::Clock;
    enum class State { Pending, Connected, Failed };

    Connector(EventSet& events, std::vector<Address> addresses, Clock::time_point deadline);
    ~Connector();
    Connector(const Connector&) = delete;
    Connector& operator=(const Connector&) = delete;

    // Looks at the attempts under way and starts the next when it is due; sets the wake-up of the
    // event set for the next step.
    State step();
    // The connected socket, handed to the caller (once).
    int take();
    // The error of the last attempt that failed (ECONNREFUSED, ETIMEDOUT...).
    int error() const { return error_; }

private:
    bool startNext();

    EventSet& events_;
    std::vector<Address> addresses_;
    std::size_t next_ = 0;
    std::vector<int> attempts_;
    Clock::time_point deadline_;
    Clock::time_point nextAttempt_;
    int connected_ = -1;
    int error_ = ECONNREFUSED;
};

// The reason, for the user, that no connection could be had to the source's host.
std::string connectReason(const SourceName& name, int error);

// A Gpsd or Tcp source; it opens at once (the lookup and the connection then go on by
// themselves) and says how the first connection failed through failure().
std::unique_ptr<GpsSource> openNetSource(const SourceName& name);

class GpsdFilter;

// One turn of a connected socket: appends what has arrived, at most kReadTurnBytes (through gpsd's
// filter when one is given), without waiting. False when the other end has closed the connection
// or it failed.
bool receiveTurn(int fd, std::string& into, GpsdFilter* filter);

// Passes gpsd's output on without its JSON lines (those that begin with "{"), a piece at a time:
// it remembers where the previous piece left off.
class GpsdFilter {
public:
    void pass(std::string_view bytes, std::string& into);

private:
    bool lineStart_ = true;
    bool json_ = false;
};

}  // namespace zentrav
