// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace zentrav::test {

// The raw settings go to openpty and are applied again to both ends, so neither end echoes or
// rewrites line ends; close-on-exec keeps child processes from inheriting these descriptors.
Pty::Pty() {
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master_, &slave_, name, &raw, nullptr) != 0) throw std::runtime_error("openpty failed");
    tcsetattr(master_, TCSANOW, &raw);
    tcsetattr(slave_, TCSANOW, &raw);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    path_ = name;
}

Pty::~Pty() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

// before counts bytes already waiting at the slave end, so with 3 waiting and 10 sent it waits
// until 13 are readable, or 5 s at most.
void Pty::send(std::string_view bytes) {
    int before = 0;
    ioctl(slave_, FIONREAD, &before);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) throw std::runtime_error("write to the pseudo-terminal failed");
        done += static_cast<std::size_t>(n);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        int now = 0;
        ioctl(slave_, FIONREAD, &now);
        if (now >= before + static_cast<int>(bytes.size()) || std::chrono::steady_clock::now() > until) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Only the first poll waits the full waitMs; after data arrives each poll waits 50 ms, so it
// returns soon after the sender stops.
std::string Pty::receive(int waitMs) {
    std::string got;
    char buf[4096];
    for (;;) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, waitMs) <= 0 || !(p.revents & POLLIN)) return got;
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return got;
        got.append(buf, static_cast<std::size_t>(n));
        waitMs = 50;
    }
}

// Setting master_ to -1 keeps the destructor from closing the descriptor again.
void Pty::hangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
}

// old_ stays empty when the variable was unset, so the destructor unsets it rather than setting an
// empty value.
ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (old_) setenv(name_.c_str(), old_->c_str(), 1);
    else unsetenv(name_.c_str());
}

}  // namespace zentrav::test
