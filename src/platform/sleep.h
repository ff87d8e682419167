// The pause of the calling thread.
#pragma once

namespace zentrav {

// Suspends the calling thread (the user-interface thread when called from a window) for the given
// number of milliseconds; zero or less returns at once.
void SLEEP(int milliseconds);

}  // namespace zentrav
