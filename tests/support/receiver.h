// SPDX-License-Identifier: GPL-3.0-or-later
// A receiver for tests: its timers stepped by hand, no port until one is connected, its boxes and
// waiting cursors recorded instead of shown.
#pragma once

#include <chrono>
#include <thread>

#include "core/timer.h"
#include "gps/tgps.h"
#include "platform/cursor.h"

namespace zentrav::test {

struct HandReceiver {
    ManualTimers timers;
    PollPortWaiter waiter;
    RecordingMessages messages;
    RecordingCursors cursors;
    TGps gps{GpsPlatform{timers, waiter, messages, cursors}};

    // Serves the receiver's waits until `done` holds; false when `ms` pass first.
    template <class F>
    bool until(F done, int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (!waiter.dispatch(50)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
};

}  // namespace zentrav::test
