// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/instance.h"

namespace zentrav::test {

namespace {

// Prefers _NET_WM_NAME as UTF-8 (up to 1024 32-bit units), then falls back to WM_NAME via
// XFetchName; the result is empty when neither is set.
std::string titleOf(Display* dpy, Window w) {
    char* name = nullptr;
    std::string title;
    const Atom netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, netWmName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
        data && type == utf8) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    if (data) XFree(data);
    if (XFetchName(dpy, w, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// XQueryTree lists children bottom to top in stacking order; on failure the list is empty.
std::vector<Window> children(Display* dpy, Window w) {
    std::vector<Window> found;
    Window rootReturn = 0, parent = 0;
    Window* list = nullptr;
    unsigned int n = 0;
    if (XQueryTree(dpy, w, &rootReturn, &parent, &list, &n) && list) {
        found.assign(list, list + n);
        XFree(list);
    }
    return found;
}

// With format 32, Xlib hands the items back as unsigned long, hence that cast; a missing property
// or one of another format gives an empty list.
std::vector<Window> windowProperty(Display* dpy, Window w, const char* name) {
    std::vector<Window> windows;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 65536, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32) {
        const auto* list = reinterpret_cast<const unsigned long*>(data);
        windows.assign(list, list + count);
    }
    if (data) XFree(data);
    return windows;
}

// IsViewable needs the window and all of its ancestors mapped, so an unmapped frame hides the
// client inside it.
bool viewable(Display* dpy, Window w) {
    XWindowAttributes attrs{};
    return XGetWindowAttributes(dpy, w, &attrs) && attrs.map_state == IsViewable;
}

// Swallows X errors from windows that vanish between being listed and being queried.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

// fds comes from plain pipe, without close-on-exec, so the server inherits fds[1] and writes its
// display number there; the digits are read up to the newline, each read waiting up to 10 s, so
// "1\n" gives ":1". If any step fails, display_ stays null and ok() is false.
Xvfb::Xvfb(const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) return;
    // -displayfd: the server picks a free display and writes its number to the descriptor.
    server_ = std::make_unique<Process>("/usr/bin/Xvfb",
                                        std::vector<std::string>{"-displayfd", std::to_string(fds[1]), "-nolisten",
                                                                 "tcp", "-screen", "0", screen});
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    name_ = ":" + number;
    display_ = XOpenDisplay(name_.c_str());
}

// The window manager ends first, then this connection, then the server; each wait(5000) kills a
// process that ignores SIGTERM.
Xvfb::~Xvfb() {
    if (windowManager_) {
        windowManager_->kill(SIGTERM);
        windowManager_->wait(5000);
    }
    if (display_) XCloseDisplay(display_);
    if (server_) {
        server_->kill(SIGTERM);
        server_->wait(5000);
    }
}

// Polls every 20 ms for up to 10 s and gives up early if openbox exits; resetting windowManager_
// on failure makes hasWindowManager() false.
bool Xvfb::startWindowManager() {
    if (!display_) return false;
    windowManager_ = std::make_unique<Process>("/usr/bin/openbox", std::vector<std::string>{"--sm-disable"},
                                               std::map<std::string, std::string>{{"DISPLAY", name_}});
    // The window manager is ready once it names its check window on the root.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!windowProperty(display_, DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK").empty()) return true;
        if (!windowManager_->running()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    windowManager_.reset();
    return false;
}

// Errors are ignored during the search, and XSync before restoring the old handler makes errors
// from these requests arrive while it is still installed; only the direct children of each
// top-level window are searched, as a frame holds its client there.
unsigned long Xvfb::findWindow(const std::string& title) {
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    unsigned long found = 0;
    for (Window top : children(display_, DefaultRootWindow(display_))) {
        if (titleOf(display_, top) == title) found = top;
        // A window manager's frame holds the client window.
        for (Window inner : found ? std::vector<Window>{} : children(display_, top))
            if (!found && titleOf(display_, inner) == title) found = inner;
        if (found) break;
    }
    XSync(display_, False);
    XSetErrorHandler(previous);
    return found;
}

// Filtering by viewable drops listed windows that are iconified or unmapped.
std::vector<unsigned long> Xvfb::shownWindows() {
    const Window root = DefaultRootWindow(display_);
    if (windowManager_) {
        std::vector<unsigned long> listed;
        for (Window w : windowProperty(display_, root, "_NET_CLIENT_LIST"))
            if (viewable(display_, w)) listed.push_back(w);
        return listed;
    }
    std::vector<unsigned long> shown;
    for (Window w : children(display_, root))
        if (viewable(display_, w)) shown.push_back(w);
    return shown;
}

// XGetGeometry gives the position relative to the parent (a frame under a window manager), so the
// origin is translated to root coordinates; on failure the area is all zero.
Xvfb::Area Xvfb::area(unsigned long window) {
    Area a;
    Window rootReturn = 0, child = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(display_, window, &rootReturn, &x, &y, &width, &height, &border, &depth)) return a;
    XTranslateCoordinates(display_, window, rootReturn, 0, 0, &a.x, &a.y, &child);
    a.width = static_cast<int>(width);
    a.height = static_cast<int>(height);
    return a;
}

// The copy is bytes_per_line times height, row padding included; a failed XGetImage, its error
// ignored, returns null and so an empty result.
std::vector<char> Xvfb::pixels(unsigned long window) {
    const Area a = area(window);
    if (a.width <= 0 || a.height <= 0) return {};
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                              AllPlanes, ZPixmap);
    XSync(display_, False);
    XSetErrorHandler(previous);
    if (!image) return {};
    std::vector<char> bytes(image->data, image->data + static_cast<std::size_t>(image->bytes_per_line) * image->height);
    XDestroyImage(image);
    return bytes;
}

// This is the WM_PROTOCOLS message with WM_DELETE_WINDOW, as a close button sends it; the program
// itself decides whether to close.
void Xvfb::requestClose(unsigned long window) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &ev);
    XSync(display_, False);
}

// XIconifyWindow asks through the root window for the window to be iconified; XSync sends the
// request before returning.
void Xvfb::iconify(unsigned long window) {
    XIconifyWindow(display_, window, DefaultScreen(display_));
    XSync(display_, False);
}

bool Xvfb::mapped(unsigned long window) { return viewable(display_, window); }

// Coordinates are on the screen, not relative to any window.
void Xvfb::movePointer(int x, int y) {
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XSync(display_, False);
}

// Polls findWindow every 20 ms until the title appears or the limit passes.
bool Xvfb::waitForWindow(const std::string& title, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (findWindow(title)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Returns the focus exactly as the server reports it, for comparison with ids from findWindow.
unsigned long Xvfb::focusedWindow() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus;
}

// Both WM_NAME and _NET_WM_NAME are set, so titleOf finds the title by either path; XSync makes
// the window exist on return.
unsigned long Xvfb::createWindow(const std::string& title) {
    const Window w = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 10, 10, 100, 60, 1, 0, 0xFFFFFF);
    XStoreName(display_, w, title.c_str());
    XChangeProperty(display_, w, XInternAtom(display_, "_NET_WM_NAME", False), XInternAtom(display_, "UTF8_STRING", False),
                    8, PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    XMapWindow(display_, w);
    XSync(display_, False);
    return w;
}

// The modifier is pressed before the key and released after it, as a user holds it; with no
// modifier named, held is 0 and only the key is sent.
void Xvfb::key(const std::string& keysym, const std::string& modifier) {
    const KeyCode held = modifier.empty() ? 0 : XKeysymToKeycode(display_, XStringToKeysym(modifier.c_str()));
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym.c_str()));
    if (held) XTestFakeKeyEvent(display_, held, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    if (held) XTestFakeKeyEvent(display_, held, False, CurrentTime);
    XSync(display_, False);
}

}  // namespace zentrav::test
