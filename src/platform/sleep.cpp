/*
 * Blocks the calling thread for a positive millisecond count; zero or negative returns
 * immediately.
 */
#include "platform/sleep.h"

#include <chrono>
#include <thread>

namespace zentrav {

void SLEEP(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace zentrav
