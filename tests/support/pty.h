// SPDX-License-Identifier: GPL-3.0-or-later
// A pseudo-terminal for serial tests: both ends raw, the device path of the slave end handed to the
// code under test through ZENTRAV_COMN, the master end played by the test as the receiver.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zentrav::test {

class Pty {
public:
    Pty();  // throws std::runtime_error when no pseudo-terminal can be had
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    int master() const { return master_; }
    int slave() const { return slave_; }       // the test's own descriptor of the slave end
    const std::string& path() const { return path_; }

    // Writes to the master end and waits until the slave end holds the bytes (the terminal moves
    // them over from a work queue), so that a read right after finds them.
    void send(std::string_view bytes);
    // What the master end has received within `waitMs` (stops early once nothing more comes).
    std::string receive(int waitMs);
    // Closes the master end: the line hangs up.
    void hangUp();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

// Sets an environment variable for the life of the object and restores the old value after.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace zentrav::test
