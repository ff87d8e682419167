// SPDX-License-Identifier: GPL-3.0-or-later
// Waiting for a port's bytes without blocking the caller's event loop. A read asks for up to a
// count of bytes within a time-out, as READCOMM does, and hands the bytes to a completion on the
// caller's thread once the count has arrived or the time is up. A read of kWaitForBytes reads
// nothing: it completes as soon as the port has bytes to read or has hung up, and the caller reads
// them itself (the receiver does, to take everything at once). The program's backing watches the
// port's descriptor from its event loop (kit/qtplatform.h); the ones here serve loops of the
// owner's own, tests, and callers that read from something other than a port.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>

namespace zentrav {

// The count of a read that only waits for the port to have something to say.
constexpr int kWaitForBytes = 0;

class PortWaiter {
public:
    using Done = std::function<void(std::string bytes)>;
    virtual ~PortWaiter() = default;
    // Starts one read; `done` receives the bytes read (the empty text when none came). A read
    // started while another is pending replaces it (the older one's `done` never runs).
    virtual void read(int handle, int count, int timeoutMs, Done done) = 0;
    // Drops the pending read: its `done` never runs and the port is not touched again, so the
    // caller may close it right after.
    virtual void cancel() = 0;
    virtual bool pending() const = 0;
};

// The bytes of one read, collected as the port delivers them.
class PendingRead {
public:
    PendingRead() = default;
    PendingRead(int handle, int count);
    // Takes what the port holds now, without waiting. True when the read is complete: the count
    // has arrived, or the port hung up or failed (nothing more will come). A read of
    // kWaitForBytes is complete as soon as the port has bytes or has hung up; it takes none.
    bool collect();
    int handle() const { return handle_; }
    const std::string& bytes() const { return bytes_; }

private:
    int handle_ = -1;
    int count_ = 0;
    std::string bytes_;
};

// The owner runs the wait: dispatch() waits on the port's descriptor for a bounded time, so a loop
// of the owner's own can serve other work between calls.
class PollPortWaiter : public PortWaiter {
public:
    void read(int handle, int count, int timeoutMs, Done done) override;
    void cancel() override;
    bool pending() const override { return static_cast<bool>(done_); }
    // Waits up to `maxMs` (never past the read's time-out) and runs `done` when the read has
    // completed or its time is up. True when `done` ran.
    bool dispatch(int maxMs);
    // Ends the pending read now with what the port holds, as when its time is up.
    bool expire();

private:
    void finish();
    PendingRead read_;
    std::chrono::steady_clock::time_point deadline_;
    Done done_;
};

// Bytes that come from a list of chunks instead of a port (a recorded log, a file): each read
// takes the next chunk, or the first `count` bytes of it (the rest stays for the next read); the
// empty text when no chunk is left. `done` runs before read() returns, so it serves a receiver
// without a source, whose tick makes one read.
class FeedPortWaiter : public PortWaiter {
public:
    void push(std::string chunk) { chunks_.push_back(std::move(chunk)); }
    bool empty() const { return chunks_.empty(); }
    void read(int handle, int count, int timeoutMs, Done done) override;
    void cancel() override {}
    bool pending() const override { return false; }

private:
    std::deque<std::string> chunks_;
};

}  // namespace zentrav
