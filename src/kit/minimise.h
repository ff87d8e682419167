// SPDX-License-Identifier: GPL-3.0-or-later
// The program's windows cannot be minimised: a minimise is turned into a close attempt, the window
// first back to its size and in front, so that its close check (and any question it asks) is seen.
#pragma once

class QEvent;
class QWidget;

namespace zentrav {

// Call from the window's changeEvent.
void closeInsteadOfMinimise(QWidget* window, QEvent* event);

}  // namespace zentrav
