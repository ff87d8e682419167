// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and the frame of the whole run.
#pragma once

namespace zentrav {

// The program's entry: refuses a second copy, creates the application object and the main window,
// shows the menu from the window's start action and returns when the application has ended.
// Returns the process exit status.
int MAIN(int& argc, char** argv);

class TAppl;

// Names the application object as the program does: "Zentrav", version "8.2.1", the copyright line.
void nameApplication(TAppl& appl);

class X11Display;
class InstanceListener;

// True when another copy is running; it has then been brought to the front. It is found by the
// title of its window on the X display (`display`, which the caller keeps open for the start of
// the run; none when the program does not run on X11), or, when `listener` could not take the
// per-user socket, through that socket.
bool STILLRUN(X11Display* display, const InstanceListener& listener);

// The main window's close guard: true when the window may close; otherwise the stop box
// "No puede cerrarse la ventana" is shown.
bool CLSWND();

}  // namespace zentrav
