// SPDX-License-Identifier: GPL-3.0-or-later
// The receiver recordings kept with the tests (tests/gps/fixtures), one sentence a line, and the
// seconds they hold: a second is the sentences from an RMC up to the next RMC.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace zentrav::test {

// The lines of a recording, each with its line end.
inline std::vector<std::string> recording(const std::string& name) {
    std::ifstream in(std::string(ZENTRAV_SOURCE_DIR) + "/tests/gps/fixtures/" + name, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    return lines;
}

// Second n of a recording (counted from 0), the text a receiver reads.
inline std::string secondOf(const std::vector<std::string>& lines, int second) {
    std::string out;
    int at = -1;
    for (const std::string& line : lines) {
        if (line.compare(3, 3, "RMC") == 0) ++at;
        if (at == second) out += line;
    }
    return out;
}

inline std::string secondOf(const std::string& name, int second) { return secondOf(recording(name), second); }

}  // namespace zentrav::test
