// SPDX-License-Identifier: GPL-3.0-or-later
// The program folder: where error.txt, borra.me and the tables live.
#pragma once

#include <string>

namespace zentrav {

// The folder of the running program file followed by one "/"; ZENTRAV_DIR, when set, replaces it
// (tests, read-only installs).
std::string programFolder();

// Erases a file; a missing or locked file is ignored. True when the file is gone afterwards.
bool eraseFile(const std::string& path);

bool fileExists(const std::string& path);

}  // namespace zentrav
