// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace zentrav::test {

namespace {

// Reads until read returns zero (the child closed its end) or fails; the descriptors are
// non-blocking, so with nothing pending read fails at once and this returns instead of waiting.
void drain(int fd, std::string& into) {
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return;
        into.append(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace

Process::Process(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env, const std::optional<std::string>& input) {
    // All three pipes are close-on-exec, so at execv the child keeps only the copies dup2 placed
    // on 0, 1 and 2, whose flag dup2 clears.
    int out[2], err[2], in[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    // Child side: the extra variables are set only in the child's own environment, and a failed
    // execv ends it with status 127, which wait then reports as exited with 127.
    if (pid_ == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent closes the ends it does not use; otherwise its own copy of out[1] or err[1] would
    // keep those pipes open after the child ends.
    close(out[1]);
    close(err[1]);
    close(in[0]);
    // The loop resumes after partial writes and stops on an error, leaving the rest of the input
    // unsent.
    if (input) {
        const char* p = input->data();
        std::size_t left = input->size();
        while (left > 0) {
            const ssize_t n = write(in[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    }
    // Closing the write end, with or without input, gives the child end of file on its standard
    // input.
    close(in[1]);
    outFd_ = out[0];
    errFd_ = err[0];
    // Non-blocking, so drain empties only what is already there.
    fcntl(outFd_, F_SETFL, O_NONBLOCK);
    fcntl(errFd_, F_SETFL, O_NONBLOCK);
}

Process::~Process() {
    if (running()) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (outFd_ >= 0) close(outFd_);
    if (errFd_ >= 0) close(errFd_);
}

// A child can be reaped only once, so its wait status is kept in status_ and later calls answer
// from it without calling waitpid.
bool Process::running() {
    if (status_) return false;
    int st = 0;
    if (waitpid(pid_, &st, WNOHANG) == pid_) {
        status_ = st;
        return false;
    }
    return true;
}

void Process::kill(int signal) {
    if (running()) ::kill(pid_, signal);
}

// Each round waits up to 20 ms for output and drains both pipes, so a child that fills a pipe is
// not left blocked; with a 100 ms limit that is roughly five rounds before SIGKILL and a blocking
// waitpid.
ProcessResult Process::wait(int timeoutMs) {
    ProcessResult r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            int st = 0;
            waitpid(pid_, &st, 0);
            status_ = st;
            break;
        }
        pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
        poll(fds, 2, 20);
        drain(outFd_, r.out);
        drain(errFd_, r.err);
    }
    // Catches output written between the last round and the child's end.
    drain(outFd_, r.out);
    drain(errFd_, r.err);
    // Only a normal exit sets exited and status; a child ended by a signal, including the kill
    // above, keeps exited false and status -1.
    if (status_ && WIFEXITED(*status_)) {
        r.exited = true;
        r.status = WEXITSTATUS(*status_);
    }
    return r;
}

ProcessResult run(const std::string& program, const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env, const std::optional<std::string>& input,
                  int timeoutMs) {
    Process p(program, args, env, input);
    return p.wait(timeoutMs);
}

// For "zentrav" this gives ZENTRAV_BINARY_DIR followed by "/src/zentrav".
std::string builtProgram(const std::string& name) { return std::string(ZENTRAV_BINARY_DIR) + "/src/" + name; }

}  // namespace zentrav::test
