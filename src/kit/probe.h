// A measuring hook for start-up benchmarks: when ZENTRAV_STARTUP_PROBE names a file, the first
// paint of the widget writes the monotonic clock (ns) and the resident memory (kB) to it and ends
// the program at once.
#pragma once

class QWidget;

namespace zentrav {

void installStartupProbe(QWidget* widget);

}  // namespace zentrav
