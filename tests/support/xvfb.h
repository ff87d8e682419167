// A private X server (Xvfb) for tests that need a real window system, and the few Xlib calls the
// tests make on it: find a window by title, read the focus, type keys through XTEST.
#pragma once

#include <memory>
#include <optional>
#include <string>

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

    // The first top-level window whose title is exactly `title`, or 0.
    unsigned long findWindow(const std::string& title);
    bool waitForWindow(const std::string& title, int timeoutMs);
    unsigned long focusedWindow();
    // Creates and maps a top-level window of another "program" with that title.
    unsigned long createWindow(const std::string& title);
    // Presses and releases a key (an X keysym name such as "Return" or "Up") through XTEST.
    void key(const std::string& keysym);

private:
    std::unique_ptr<Process> server_;
    std::string name_;
    Display* display_ = nullptr;
};

}  // namespace zentrav::test
