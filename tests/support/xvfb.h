// SPDX-License-Identifier: GPL-3.0-or-later
// A private X server (Xvfb) for tests that need a real window system, optionally with a small window
// manager (openbox) on it, and the few Xlib calls the tests make on it: find a window by title, read
// the focus, the windows shown, a window's place and pixels, type keys through XTEST, ask a window
// to close or to become an icon as a window manager's buttons do.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/process.h"

typedef struct _XDisplay Display;

namespace zentrav::test {

class Xvfb {
public:
    // Starts the server on a free display with one screen of that size; ok() tells whether it
    // came up.
    explicit Xvfb(const std::string& screen = "800x600x24");
    ~Xvfb();
    bool ok() const { return display_ != nullptr; }
    const std::string& name() const { return name_; }  // ":N"
    Display* display() const { return display_; }

    // Starts openbox on the display and waits until it manages windows; false when it did not.
    bool startWindowManager();
    bool hasWindowManager() const { return static_cast<bool>(windowManager_); }

    // The first top-level (client) window whose title is exactly `title`, or 0. Under a window
    // manager the client windows lie inside its frames.
    unsigned long findWindow(const std::string& title);
    // The top-level windows a user sees: those the window manager lists, or, without one, the
    // mapped children of the root.
    std::vector<unsigned long> shownWindows();
    // A window's area inside its frame, in root coordinates.
    struct Area {
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Area&) const = default;
    };
    Area area(unsigned long window);
    // The pixels of a window (empty when they cannot be read).
    std::vector<char> pixels(unsigned long window);
    // What a window manager's close button and minimise button send.
    void requestClose(unsigned long window);
    void iconify(unsigned long window);
    bool mapped(unsigned long window);
    // Moves the pointer to a point of the screen (away from the windows, so that no button under
    // it is drawn hovered).
    void movePointer(int x, int y);
    bool waitForWindow(const std::string& title, int timeoutMs);
    unsigned long focusedWindow();
    // Creates and maps a top-level window of another "program" with that title.
    unsigned long createWindow(const std::string& title);
    // Presses and releases a key (an X keysym name such as "Return" or "Up") through XTEST, with a
    // modifier key (such as "Alt_L" or "Shift_L") held when one is named.
    void key(const std::string& keysym, const std::string& modifier = {});

private:
    std::unique_ptr<Process> server_;
    std::unique_ptr<Process> windowManager_;
    std::string name_;
    Display* display_ = nullptr;
};

}  // namespace zentrav::test
