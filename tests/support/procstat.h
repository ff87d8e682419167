// SPDX-License-Identifier: GPL-3.0-or-later
// What /proc says of a process: its memory from its status file, in kB (-1 when the file does not
// say: the process is gone), and the processor time it has used.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <sstream>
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

// What AddressSanitizer holds on purpose in a sanitized build: freed blocks wait in its quarantine
// (256 MB at most by default) before they are used again. A ceiling on memory allows for it there;
// the normal build checks the ceiling alone.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr long kSanitizerHeldKb = 256 * 1024;
#else
inline constexpr long kSanitizerHeldKb = 0;
#endif

// Resident now, and the largest resident the process has had.
inline long residentKb(pid_t pid) { return statusKb(pid, "VmRSS:"); }
inline long peakResidentKb(pid_t pid) { return statusKb(pid, "VmHWM:"); }

// User plus system time of a process, in clock ticks (fields 14 and 15 of /proc/PID/stat).
inline long cpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos) return 0;
    std::istringstream fields(line.substr(end + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;  // state ... cmajflt
    long utime = 0, stime = 0;
    fields >> utime >> stime;
    return utime + stime;
}

}  // namespace zentrav::test
