// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/power.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace zentrav {

namespace {

std::string firstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// A battery that powers the machine: its scope is "System", or not given (a laptop's battery
// gives none). A wireless mouse or keyboard reports its own battery with the scope "Device".
bool ofTheSystem(const std::filesystem::path& supply) {
    std::error_code error;
    if (!std::filesystem::exists(supply / "scope", error)) return true;
    return firstLine(supply / "scope") == "System";
}

}  // namespace

int BATTERYLIFE(const std::string& root) {
    std::error_code error;
    std::vector<std::filesystem::path> supplies;
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) supplies.push_back(entry.path());
    // The kernel names them BAT0, BAT1...: the main battery comes first.
    std::sort(supplies.begin(), supplies.end());
    for (const auto& supply : supplies) {
        if (firstLine(supply / "type") != "Battery" || !ofTheSystem(supply)) continue;
        const std::string capacity = firstLine(supply / "capacity");
        if (capacity.empty()) continue;
        try {
            std::size_t used = 0;
            const int percent = std::stoi(capacity, &used);
            if (used == capacity.size() && percent >= 0) return percent;
        } catch (const std::exception&) {
            // Not a number: this supply does not tell its charge.
        }
    }
    return kBatteryUnknown;
}

void SLEEP(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace zentrav
