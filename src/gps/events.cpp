// SPDX-License-Identifier: GPL-3.0-or-later
#include "gps/events.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace zentrav {

namespace {

// The receiver takes a handle of 0 or less for "no port": keep descriptors clear of 0 to 2.
constexpr int kLowestHandle = 3;

// A descriptor of 3 or more, or a failed -1, passes through unchanged; one of 0 to 2 is duplicated
// to the lowest free number from 3 and the low one closed, so a failed duplication returns -1 with
// the original already closed.
int aboveStandardStreams(int fd) {
    if (fd < 0 || fd >= kLowestHandle) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kLowestHandle);
    ::close(fd);
    return moved;
}

// A zero timeout makes poll only look, never wait; revents also carries hang-up and error, so a
// closed or failed descriptor counts as ready.
bool ready(int fd, short events) {
    if (fd < 0) return false;
    pollfd p{fd, events, 0};
    return poll(&p, 1, 0) > 0 && p.revents != 0;
}

}  // namespace

EventSet::EventSet() {
    // Only the epoll descriptor is handed out, so only it must stay clear of 0 to 2; the timer
    // lives inside it.
    epoll_ = aboveStandardStreams(epoll_create1(EPOLL_CLOEXEC));
    timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    // The timer is watched for reading, so its expiry makes the epoll descriptor readable.
    if (epoll_ >= 0 && timer_ >= 0) watch(timer_, true);
}

EventSet::~EventSet() {
    if (timer_ >= 0) ::close(timer_);
    if (epoll_ >= 0) ::close(epoll_);
}

void EventSet::watch(int fd, bool read, bool write) {
    if (epoll_ < 0 || fd < 0) return;
    epoll_event e{};
    e.events = (read ? EPOLLIN : 0u) | (write ? EPOLLOUT : 0u);
    e.data.fd = fd;
    // Changing first and adding only when the kernel answers ENOENT lets one call both register a
    // descriptor and alter what is watched for it.
    if (epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &e) != 0 && errno == ENOENT) epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e);
}

void EventSet::forget(int fd) {
    if (epoll_ >= 0 && fd >= 0) epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
}

void EventSet::wakeAt(Clock::time_point when) {
    if (timer_ < 0) return;
    // Draining any expiry already counted keeps the old deadline from leaving the descriptor
    // readable.
    clearWake();
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(when - Clock::now()).count();
    itimerspec spec{};
    // A time already past wakes at once: the smallest interval the timer takes.
    const long long ns = left > 0 ? left : 1;
    spec.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
    spec.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
    timerfd_settime(timer_, 0, &spec, nullptr);
}

void EventSet::noWake() {
    if (timer_ < 0) return;
    itimerspec spec{};
    // An all-zero itimerspec disarms the timer; the drain after it removes an expiry that came
    // before.
    timerfd_settime(timer_, 0, &spec, nullptr);
    clearWake();
}

void EventSet::clearWake() {
    if (timer_ < 0) return;
    std::uint64_t expirations = 0;
    // The timer is non-blocking, so the read fails at once when nothing is pending; only an
    // interrupted read is retried.
    while (::read(timer_, &expirations, sizeof expirations) < 0 && errno == EINTR) {
    }
}

bool readyToRead(int fd) { return ready(fd, POLLIN); }

bool readyToWrite(int fd) { return ready(fd, POLLOUT); }

}  // namespace zentrav
