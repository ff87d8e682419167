// SPDX-License-Identifier: GPL-3.0-or-later
// The memory of a process as its /proc status file gives it, in kB; -1 when the file does not say
// (the process is gone).
#pragma once

#include <sys/types.h>

#include <fstream>
#include <string>

namespace zentrav::test {

// The field `key` ("VmRSS:", "VmHWM:") of /proc/PID/status.
inline long statusKb(pid_t pid, const char* key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string k;
    while (status >> k) {
        if (k == key) {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}

// Resident now, and the largest resident the process has had.
inline long residentKb(pid_t pid) { return statusKb(pid, "VmRSS:"); }
inline long peakResidentKb(pid_t pid) { return statusKb(pid, "VmHWM:"); }

}  // namespace zentrav::test
