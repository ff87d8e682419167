// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/printer.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "core/messages.h"
#include "platform/power.h"

namespace zentrav {

namespace {

constexpr const char* kCannotOpen = "No pudo abrise el puerto de impresora";

// Opens the device named by ZENTRAV_PRINTER: write-only, no controlling terminal, never created.
// The open itself does not wait (a named pipe without a reader fails at once); the writes do.
int openPrinter() {
    const char* device = std::getenv(kPrinterVariable);
    if (!device || !*device) return -1;
    const int fd = ::open(device, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// While the port is written, a reader that goes away makes the write fail with EPIPE instead of
// ending the program with SIGPIPE; a SIGPIPE raised meanwhile is taken off the thread before the
// old signal mask comes back.
class QuietBrokenPipe {
public:
    QuietBrokenPipe() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    ~QuietBrokenPipe() {
        if (broken_) {
            const timespec none{0, 0};
            while (sigtimedwait(&pipe_, nullptr, &none) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    void noteBroken() { broken_ = true; }

private:
    sigset_t pipe_{};
    sigset_t old_{};
    bool broken_ = false;
};

void writeByte(int fd, unsigned char byte, QuietBrokenPipe& quiet) {
    for (;;) {
        const ssize_t n = ::write(fd, &byte, 1);
        if (n >= 0 || errno != EINTR) {
            if (n < 0 && errno == EPIPE) quiet.noteBroken();
            return;
        }
    }
}

}  // namespace

void SENDTEXT(std::string_view text, Messages& messages, const PrinterPause& pause) {
    const int fd = openPrinter();
    if (fd < 0) {
        messages.stop(kCannotOpen, "Stop");
        return;
    }
    {
        QuietBrokenPipe quiet;
        int lines = 0;
        for (const char c : text) {
            if (c == '\r') ++lines;
            writeByte(fd, static_cast<unsigned char>(c), quiet);
            if (lines == kLinesPerPause) {
                if (pause)
                    pause(kPrinterPauseMs);
                else
                    SLEEP(kPrinterPauseMs);
                lines = 0;
            }
        }
        for (int i = 0; i < kTrailerBytes; ++i) writeByte(fd, kTrailerByte, quiet);
    }
    ::close(fd);
}

}  // namespace zentrav
