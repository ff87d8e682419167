// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/portwait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "serial/comport.h"

namespace zentrav {

// The count is clamped to 0..1024, so a negative count becomes kWaitForBytes and a count of 4096
// collects at most 1024 bytes.
PendingRead::PendingRead(int handle, int count)
    : handle_(handle), count_(std::clamp(count, 0, kComBufferBytes)) {
    bytes_.reserve(static_cast<std::size_t>(count_));
}

bool PendingRead::collect() {
    // A waiting read takes no bytes. poll reports hang-ups and errors even though only POLLIN is
    // asked for, so any event in revents completes it. A handle of -1 never completes, so only the
    // deadline ends that read.
    if (count_ == kWaitForBytes) {
        if (handle_ < 0) return false;
        pollfd p{handle_, POLLIN, 0};
        return poll(&p, 1, 0) > 0 && p.revents != 0;
    }
    const int missing = count_ - static_cast<int>(bytes_.size());
    if (missing <= 0) return true;
    // readAvailable returns -1 once the port failed or hung up; the read then completes with the
    // bytes it has, since no more will come.
    if (readAvailable(handle_, bytes_, missing) < 0) return true;
    return static_cast<int>(bytes_.size()) >= count_;
}

void PollPortWaiter::read(int handle, int count, int timeoutMs, Done done) {
    read_ = PendingRead(handle, count);
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    done_ = std::move(done);
}

void PollPortWaiter::cancel() {
    done_ = nullptr;
    read_ = PendingRead();
}

bool PollPortWaiter::dispatch(int maxMs) {
    if (!done_) return false;
    // The wait is bounded both by the caller's `maxMs` and by the read's own deadline.
    const auto until = std::min(deadline_, std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs));
    for (;;) {
        if (read_.collect()) break;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline_) break;
        if (now >= until) return false;
        // The wait is rounded up so that 0.3 ms left becomes a 1 ms poll and not a 0 ms poll that
        // would spin.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        pollfd p{read_.handle(), POLLIN, 0};
        // A poll failure other than an interruption ends the read, and so does POLLNVAL, which
        // means the handle is not open.
        if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
        if (p.revents & POLLNVAL) break;
    }
    finish();
    return true;
}

bool PollPortWaiter::expire() {
    if (!done_) return false;
    read_.collect();
    finish();
    return true;
}

void PollPortWaiter::finish() {
    // The completion may start the next read: hand over a clean state first.
    Done done = std::move(done_);
    done_ = nullptr;
    std::string bytes = read_.bytes();
    read_ = PendingRead();
    done(std::move(bytes));
}

void FeedPortWaiter::read(int, int count, int, Done done) {
    std::string bytes;
    // A count of 0 (kWaitForBytes) or an empty list completes at once with the empty text and
    // leaves every chunk in place.
    if (!chunks_.empty() && count > 0) {
        std::string& front = chunks_.front();
        const std::size_t n = std::min(front.size(), static_cast<std::size_t>(count));
        bytes = front.substr(0, n);
        front.erase(0, n);
        if (front.empty()) chunks_.pop_front();
    }
    done(std::move(bytes));
}

}  // namespace zentrav
