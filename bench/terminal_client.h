// SPDX-License-Identifier: GPL-3.0-or-later
// A client that runs in a terminal of the bench's own (cgps): started on a pseudo-terminal of 25 by
// 80, its output (the screen it draws) read without blocking, ended with SIGTERM.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

class TerminalClient {
public:
    TerminalClient(const std::string& program, const std::vector<std::string>& args) {
        winsize size{25, 80, 0, 0};
        pid_ = forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            setenv("TERM", "xterm", 1);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        if (master_ >= 0) fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    }
    ~TerminalClient() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    TerminalClient(const TerminalClient&) = delete;
    TerminalClient& operator=(const TerminalClient&) = delete;

    pid_t pid() const { return pid_; }
    int fd() const { return master_; }
    // Drains what it has drawn; true when it drew something.
    bool drew() {
        char buf[4096];
        bool any = false;
        while (read(master_, buf, sizeof buf) > 0) any = true;
        return any;
    }

private:
    pid_t pid_ = -1;
    int master_ = -1;
};
