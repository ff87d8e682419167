// SPDX-License-Identifier: GPL-3.0-or-later
// What the receiver takes from the program around it: the window's timers, the wait for a
// source's bytes, the message boxes and the system cursors. The program backs them with Qt
// (screens/gps.h), the command-line companion and the tests with their own loops.
#pragma once

#include <string>

#include "core/messages.h"
#include "core/timer.h"
#include "platform/cursor.h"
#include "serial/portwait.h"

namespace zentrav {

// Everything referred to must outlive the receiver.
struct GpsPlatform {
    TimerFactory& timers;  // the window that owns the reception timer
    PortWaiter& waiter;    // the wait for the source's bytes (one receiver per waiter)
    Messages& messages;    // the boxes of a failed open
    Cursors& cursors;      // the wait and west-east cursors of Desconecta
    std::string folder = {};  // where the logs go; empty: the program folder
};

}  // namespace zentrav
