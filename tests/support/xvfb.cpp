#include "support/xvfb.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/instance.h"

namespace zentrav::test {

namespace {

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

}  // namespace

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

Xvfb::~Xvfb() {
    if (display_) XCloseDisplay(display_);
    if (server_) {
        server_->kill(SIGTERM);
        server_->wait(5000);
    }
}

unsigned long Xvfb::findWindow(const std::string& title) {
    Window root = DefaultRootWindow(display_), rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    unsigned long found = 0;
    if (XQueryTree(display_, root, &rootReturn, &parent, &children, &n) && children) {
        for (unsigned int i = 0; i < n && !found; ++i)
            if (titleOf(display_, children[i]) == title) found = children[i];
        XFree(children);
    }
    return found;
}

bool Xvfb::waitForWindow(const std::string& title, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (findWindow(title)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

unsigned long Xvfb::focusedWindow() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus;
}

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

void Xvfb::key(const std::string& keysym) {
    const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(keysym.c_str()));
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XSync(display_, False);
}

}  // namespace zentrav::test
