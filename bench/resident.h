// SPDX-License-Identifier: GPL-3.0-or-later
// The resident memory of a process as its /proc status file gives it ("VmRSS"), in kB; -1 when
// the file does not say.
#pragma once

#include <fstream>
#include <string>

inline long residentKb(const std::string& statusFile) {
    std::ifstream status(statusFile);
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 16, '\n');
    }
    return -1;
}
