#include "platform/instance.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <vector>

namespace zentrav {

namespace {

constexpr char kRaiseRequest = 'R';
constexpr int kAnswerWaitMs = 2000;

int ignoreXError(Display*, XErrorEvent*) { return 0; }

std::string utf8Title(Display* dpy, Window w) {
    const Atom netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(dpy, w, netWmName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data && type == utf8 && format == 8) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
        return title;
    }
    if (data) XFree(data);
    char* name = nullptr;
    if (XFetchName(dpy, w, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

std::vector<Window> clientList(Display* dpy, Window root) {
    std::vector<Window> windows;
    const Atom clients = XInternAtom(dpy, "_NET_CLIENT_LIST", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, root, clients, 0, 65536, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 32) {
        const auto* list = reinterpret_cast<const unsigned long*>(data);
        windows.assign(list, list + count);
    }
    if (data) XFree(data);
    if (!windows.empty()) return windows;

    // No window manager lists its clients: the top-level windows are the children of the root.
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(dpy, root, &rootReturn, &parent, &children, &n) && children) {
        windows.assign(children, children + n);
        XFree(children);
    }
    return windows;
}

// The windows that stand for `owner` (its dialogs and boxes, WM_TRANSIENT_FOR it), bottom to top.
std::vector<Window> transientsOf(Display* dpy, Window root, Window owner) {
    std::vector<Window> found;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(dpy, root, &rootReturn, &parent, &children, &n) && children) {
        for (unsigned int i = 0; i < n; ++i) {
            Window forWindow = 0;
            XWindowAttributes attrs{};
            if (XGetTransientForHint(dpy, children[i], &forWindow) && forWindow == owner &&
                XGetWindowAttributes(dpy, children[i], &attrs) && attrs.map_state == IsViewable)
                found.push_back(children[i]);
        }
        XFree(children);
    }
    return found;
}

void bringToFront(Display* dpy, Window root, Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 2;  // the request comes from a pager-like tool
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XMapRaised(dpy, w);
    // A window manager keeps a window's dialogs above it; without one they are raised here, so
    // that the window never covers the box its user must answer, and the topmost gets the focus.
    Window focus = w;
    for (Window dialog : transientsOf(dpy, root, w)) {
        XRaiseWindow(dpy, dialog);
        focus = dialog;
    }
    XSetInputFocus(dpy, focus, RevertToParent, CurrentTime);
    XSync(dpy, False);
}

sockaddr_un socketAddress(const std::string& title, socklen_t& length) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // An abstract name (leading NUL): nothing on disk to clean up after a crash.
    const std::string name = "zentrav-" + std::to_string(getuid()) + "-" + title;
    const std::size_t n = std::min(name.size(), sizeof addr.sun_path - 2);
    std::memcpy(addr.sun_path + 1, name.data(), n);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return addr;
}

}  // namespace

bool runsOnX11() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    const bool xcb = !platform || !*platform || std::strncmp(platform, "xcb", 3) == 0;
    return xcb && display && *display;
}

X11Display::X11Display() : display_(XOpenDisplay(nullptr)) {}

X11Display::~X11Display() {
    if (display_) XCloseDisplay(display_);
}

bool raiseX11WindowByTitle(X11Display& display, const std::string& title) {
    Display* dpy = display.get();
    if (!dpy) return false;
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    const Window root = DefaultRootWindow(dpy);
    bool found = false;
    for (Window w : clientList(dpy, root)) {
        if (utf8Title(dpy, w) == title) {
            bringToFront(dpy, root, w);
            found = true;
            break;
        }
    }
    XSync(dpy, False);
    XSetErrorHandler(previous);
    return found;
}

InstanceListener::~InstanceListener() {
    if (fd_ >= 0) close(fd_);
}

bool InstanceListener::listen(const std::string& title) {
    socklen_t length = 0;
    const sockaddr_un addr = socketAddress(title, length);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return false;
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&addr), length) != 0 || ::listen(fd_, 4) != 0) {
        close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

bool InstanceListener::acceptRequest() {
    const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return false;
    // Only a copy of the same user can reach the socket: check the peer anyway.
    ucred cred{};
    socklen_t len = sizeof cred;
    bool raise = false;
    if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid()) {
        pollfd p{client, POLLIN, 0};
        char c = 0;
        if (poll(&p, 1, kAnswerWaitMs) > 0 && read(client, &c, 1) == 1 && c == kRaiseRequest) {
            raise = true;
            const char ok = kRaiseRequest;
            (void)!write(client, &ok, 1);
        }
    }
    close(client);
    return raise;
}

bool pokeRunningInstance(const std::string& title) {
    socklen_t length = 0;
    const sockaddr_un addr = socketAddress(title, length);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A copy that accepts the connection is running, whether or not it answers in time.
    const bool running = connect(fd, reinterpret_cast<const sockaddr*>(&addr), length) == 0;
    if (running) {
        const char request = kRaiseRequest;
        pollfd p{fd, POLLIN, 0};
        char answer = 0;
        if (write(fd, &request, 1) == 1 && poll(&p, 1, kAnswerWaitMs) > 0) (void)!read(fd, &answer, 1);
    }
    close(fd);
    return running;
}

}  // namespace zentrav
