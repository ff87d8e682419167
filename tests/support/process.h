// SPDX-License-Identifier: GPL-3.0-or-later
// Child processes for whole-program tests: started with extra environment, their output captured,
// waited for with a time limit (a hung child is killed and reported, never waited for forever).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zentrav::test {

struct ProcessResult {
    bool exited = false;  // false: killed after the time limit, or ended by a signal
    int status = -1;      // exit status when exited
    std::string out;
    std::string err;
};

class Process {
public:
    Process(const std::string& program, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& env = {}, const std::optional<std::string>& input = {});
    ~Process();  // kills the child if it still runs
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // Waits up to the limit, collecting output; kills the child when the time is up.
    ProcessResult wait(int timeoutMs);
    void kill(int signal);

private:
    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    std::optional<int> status_;
};

// Runs to the end (or the limit) and returns what it printed.
ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env = {}, const std::optional<std::string>& input = {},
                  int timeoutMs = 30000);

// The path of a program built by this project.
std::string builtProgram(const std::string& name);

}  // namespace zentrav::test
