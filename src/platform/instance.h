// Finding a running copy of the program: by the exact title of a top-level window on an X display,
// or, where the program does not run on X11, through a per-user local socket named after the title.
#pragma once

#include <string>

struct _XDisplay;

namespace zentrav {

// True when the program's windows go to an X display (Qt's xcb platform with DISPLAY set).
bool runsOnX11();

// A connection to the X display named by DISPLAY. Start-up keeps the one it looked through open
// until the program's own connection stands: an X server takes tens of milliseconds to accept a
// new client right after another one has left.
class X11Display {
public:
    X11Display();
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;
    bool ok() const { return display_ != nullptr; }
    _XDisplay* get() const { return display_; }

private:
    _XDisplay* display_ = nullptr;
};

// Looks on the X display for a top-level window whose title is exactly `title` (UTF-8); when one
// exists, raises it (with the dialogs that stand above it), gives it the input focus and returns
// true.
bool raiseX11WindowByTitle(X11Display& display, const std::string& title);

// The local-socket stand-in: a running copy listens; a new copy connects and asks it to come to
// the front.
class InstanceListener {
public:
    InstanceListener() = default;
    ~InstanceListener();
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;

    // Starts listening under the title's name; false when another copy already listens.
    bool listen(const std::string& title);
    int descriptor() const { return fd_; }
    // Takes one waiting request; true when it asked the copy to come to the front.
    bool acceptRequest();

private:
    int fd_ = -1;
};

// Asks a copy listening under the title to come to the front; true when one answered.
bool pokeRunningInstance(const std::string& title);

}  // namespace zentrav
