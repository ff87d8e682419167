// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: the program's name, version and copyright line over its banner.
#pragma once

#include <memory>

namespace zentrav {

class Dialog;

// The box over template "ABOUT", filled from the application object; a tap anywhere closes it.
std::unique_ptr<Dialog> aboutBox();

// Shows the About box modally; returns when it closes.
void SOBRE();

}  // namespace zentrav
