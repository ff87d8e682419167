// SPDX-License-Identifier: GPL-3.0-or-later
// The system cursors a core routine may show while it works: the program shows them over all of
// its windows; tests record them and the command-line companion ignores them.
#pragma once

#include <vector>

namespace zentrav {

enum class SystemCursor {
    Wait,    // busy: the hourglass
    SizeWE,  // west-east sizing arrows
};

class Cursors {
public:
    virtual ~Cursors() = default;
    // Shows the cursor in place of the one shown now.
    virtual void setCursor(SystemCursor cursor) = 0;
};

class NoCursors : public Cursors {
public:
    void setCursor(SystemCursor) override {}
};

// Keeps every cursor shown, in order.
class RecordingCursors : public Cursors {
public:
    void setCursor(SystemCursor cursor) override { shown.push_back(cursor); }
    std::vector<SystemCursor> shown;
};

}  // namespace zentrav
