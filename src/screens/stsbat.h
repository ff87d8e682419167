// SPDX-License-Identifier: GPL-3.0-or-later
// The power status box: the main battery's charge as a number and as a bar.
#pragma once

#include <memory>
#include <string>

namespace zentrav {

class Dialog;

// The charge as the box writes it: right-aligned in 10 characters and " %" ("        85 %"). The
// platform's "unknown" (no battery) reads "Carga desconocida".
std::string chargeText(int charge);

// The box for a charge read once: 220 x 60 pixels, "Estado de la bateria", the text and a bar of
// 0 to 100 (full above 100, empty when unknown). A tap on it or on the text closes it.
std::unique_ptr<Dialog> batteryBox(int charge);

// Reads the charge once and shows the box modally; returns when it closes.
void STSBAT();

}  // namespace zentrav
