// SPDX-License-Identifier: GPL-3.0-or-later
// The power status of the machine and the thread pause.
#pragma once

#include <string>

namespace zentrav {

// The platform's "unknown" charge: no battery, or a battery that does not tell its charge.
constexpr int kBatteryUnknown = 255;

// The main battery's remaining charge in percent, read fresh from the power-supply class of the
// kernel (the first supply of type "Battery" whose scope is the system, missing or "System", that
// reports a capacity; a peripheral's battery, scope "Device", never counts), passed on as
// delivered.
// No battery: kBatteryUnknown. `root` names the class folder (tests point it elsewhere).
int BATTERYLIFE(const std::string& root = "/sys/class/power_supply");

// Suspends the calling thread for the given number of milliseconds (none when not positive).
void SLEEP(int milliseconds);

}  // namespace zentrav
