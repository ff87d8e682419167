// SPDX-License-Identifier: GPL-3.0-or-later
// One descriptor for a source that waits on several things at once: the sockets of connections
// under way, the answer of a name lookup, a serial line being tried, and a deadline. The receiver
// watches only this descriptor (it turns readable when any of them is ready) and hands the source
// its turn, in which the source looks at each of its own. Nothing here ever blocks.
#pragma once

#include <chrono>

namespace zentrav {

class EventSet {
public:
    using Clock = std::chrono::steady_clock;

    EventSet();
    ~EventSet();
    EventSet(const EventSet&) = delete;
    EventSet& operator=(const EventSet&) = delete;

    // The descriptor to watch (3 or more), or -1 when the system gave none.
    int descriptor() const { return epoll_; }
    // Watches a descriptor for reading, or for writing (a connection under way), or both; again
    // for one already watched changes what is watched.
    void watch(int fd, bool read, bool write = false);
    void forget(int fd);
    // The descriptor turns readable at this time (an earlier or later call replaces it).
    void wakeAt(Clock::time_point when);
    void wakeIn(std::chrono::milliseconds after) { wakeAt(Clock::now() + after); }
    void noWake();
    // Clears a wake-up that has come, so that the descriptor does not stay readable for it.
    void clearWake();

private:
    int epoll_ = -1;
    int timer_ = -1;
};

// True when the descriptor is ready for reading (or hung up or failed) now.
bool readyToRead(int fd);
// True when a connection under way on the descriptor has completed or failed.
bool readyToWrite(int fd);

}  // namespace zentrav
