// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/instance.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <iterator>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace zentrav {

namespace {

constexpr char kRaiseRequest = 'R';
constexpr int kAnswerWaitMs = 2000;
// How long a copy that connected may take to send its request, and how many may wait at once (a
// later one beyond them is closed at once: a well-behaved copy sends as it connects).
constexpr long long kRequestDeadlineNs = 2'000'000'000;
constexpr std::size_t kMostWaitingCopies = 16;

long long monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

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

constexpr const char* kRuntimeDirVar = "XDG_RUNTIME_DIR";

// A name part made of characters that are safe in a file name.
std::string safePart(std::string_view text) {
    std::string out;
    for (const char c : text) out += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ? c : '_';
    return out;
}

// The user's display session: the Wayland display, else the X display; none on the offscreen
// platform. Copies on X11 and on Wayland of one session share it.
std::string sessionPart() {
    for (const char* var : {"WAYLAND_DISPLAY", "DISPLAY"})
        if (const char* value = std::getenv(var); value && *value) return "-" + safePart(value);
    return {};
}

// $XDG_RUNTIME_DIR when it is a folder of this user that nobody else may enter.
std::string runtimeFolder() {
    const char* dir = std::getenv(kRuntimeDirVar);
    struct stat st {};
    if (!dir || dir[0] != '/' || stat(dir, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0)
        return {};
    return dir;
}

struct Address {
    sockaddr_un addr{};
    socklen_t length = 0;
    std::string path;  // empty for an abstract name
};

Address addressOf(const std::string& title) {
    Address a;
    a.addr.sun_family = AF_UNIX;
    const std::string name = "zentrav-" + safePart(title) + sessionPart();
    if (const std::string dir = runtimeFolder(); !dir.empty()) {
        const std::string path = dir + "/" + name + ".socket";
        if (path.size() < sizeof a.addr.sun_path) {
            std::memcpy(a.addr.sun_path, path.data(), path.size());
            a.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
            a.path = path;
            return a;
        }
    }
    // An abstract name (leading NUL), with the user's id: nothing on disk.
    const std::string abstract = name + "-" + std::to_string(getuid());
    const std::size_t n = std::min(abstract.size(), sizeof a.addr.sun_path - 2);
    std::memcpy(a.addr.sun_path + 1, abstract.data(), n);
    a.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return a;
}

// Connects to the name; -1 when nobody listens there. Only a listener of this same user counts.
int connectTo(const Address& a) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.length) != 0 ||
        getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
        close(fd);
        return -1;
    }
    return fd;
}

// Holds a lock beside the socket file while a copy decides whether to take the name over, so that
// two copies started together never both take it.
class ClaimLock {
public:
    explicit ClaimLock(const std::string& socketPath) {
        if (socketPath.empty()) return;
        fd_ = open((socketPath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~ClaimLock() {
        if (fd_ >= 0) close(fd_);
    }
    ClaimLock(const ClaimLock&) = delete;
    ClaimLock& operator=(const ClaimLock&) = delete;

private:
    int fd_ = -1;
};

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
    if (fd_ < 0) return;
    for (const Peer& p : peers_) close(p.fd);
    if (timer_ >= 0) close(timer_);
    if (events_ >= 0) close(events_);
    // The file goes only while it is still this copy's socket (a later copy may have taken the
    // name over after this one stopped answering).
    struct stat named {};
    if (!path_.empty() && stat(path_.c_str(), &named) == 0 && named.st_ino == inode_ && named.st_dev == device_)
        unlink(path_.c_str());
    close(fd_);
}

bool InstanceListener::listen(const std::string& title) {
    const Address a = addressOf(title);
    ClaimLock lock(a.path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.length) == 0;
    if (!bound && errno == EADDRINUSE && !a.path.empty()) {
        // A socket file nobody answers on was left by a copy that ended without removing it.
        if (const int other = connectTo(a); other >= 0) {
            close(other);
        } else if (unlink(a.path.c_str()) == 0) {
            bound = bind(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.length) == 0;
        }
    }
    const int events = bound ? epoll_create1(EPOLL_CLOEXEC) : -1;
    const int timer = events >= 0 ? timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC) : -1;
    epoll_event socketReady{EPOLLIN, {}};
    socketReady.data.fd = fd;
    epoll_event timerReady{EPOLLIN, {}};
    timerReady.data.fd = timer;
    if (timer < 0 || ::listen(fd, 4) != 0 || epoll_ctl(events, EPOLL_CTL_ADD, fd, &socketReady) != 0 ||
        epoll_ctl(events, EPOLL_CTL_ADD, timer, &timerReady) != 0) {
        if (timer >= 0) close(timer);
        if (events >= 0) close(events);
        if (bound && !a.path.empty()) unlink(a.path.c_str());
        close(fd);
        return false;
    }
    fd_ = fd;
    events_ = events;
    timer_ = timer;
    path_ = a.path;
    if (!a.path.empty()) {
        // With the socket file inside a folder nobody else may enter, the mode is a second guard.
        chmod(a.path.c_str(), 0600);
        struct stat st {};
        if (stat(a.path.c_str(), &st) == 0) {
            inode_ = st.st_ino;
            device_ = st.st_dev;
        }
    }
    return true;
}

void InstanceListener::takeConnections(long long nowNs) {
    for (;;) {
        const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            if (errno == EINTR) continue;
            return;  // none left (or the connection went before it was taken)
        }
        // Only a copy of the same user can reach a socket file; the abstract name anyone can: check.
        ucred cred{};
        socklen_t len = sizeof cred;
        epoll_event ready{EPOLLIN | EPOLLRDHUP, {}};
        ready.data.fd = client;
        if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid() ||
            peers_.size() >= kMostWaitingCopies || epoll_ctl(events_, EPOLL_CTL_ADD, client, &ready) != 0) {
            close(client);
            continue;
        }
        peers_.push_back(Peer{client, nowNs + kRequestDeadlineNs});
    }
}

void InstanceListener::drop(std::size_t peer) {
    close(peers_[peer].fd);  // also leaves the epoll set
    peers_.erase(peers_.begin() + static_cast<std::ptrdiff_t>(peer));
}

// The timer rings at the earliest deadline of the connections waiting, or not at all.
void InstanceListener::armTimer() {
    itimerspec when{};
    if (!peers_.empty()) {
        long long earliest = peers_.front().deadlineNs;
        for (const Peer& p : peers_) earliest = std::min(earliest, p.deadlineNs);
        when.it_value.tv_sec = static_cast<time_t>(earliest / 1'000'000'000);
        when.it_value.tv_nsec = static_cast<long>(earliest % 1'000'000'000);
    }
    timerfd_settime(timer_, TFD_TIMER_ABSTIME, &when, nullptr);
}

bool InstanceListener::acceptRequest() {
    if (fd_ < 0) return false;
    // The set's list of ready descriptors is brought up to date, so that it stops being readable
    // once everything below has been served.
    epoll_event ready[kMostWaitingCopies + 2];
    while (epoll_wait(events_, ready, static_cast<int>(std::size(ready)), 0) == static_cast<int>(std::size(ready))) {
    }
    std::uint64_t rings = 0;
    (void)!read(timer_, &rings, sizeof rings);

    const long long now = monotonicNs();
    takeConnections(now);
    bool raise = false;
    for (std::size_t i = 0; i < peers_.size();) {
        char c = 0;
        const ssize_t n = recv(peers_[i].fd, &c, 1, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && now < peers_[i].deadlineNs) {
            ++i;  // nothing yet: it keeps its place until its deadline
            continue;
        }
        if (n == 1 && c == kRaiseRequest) {
            raise = true;
            const char ok = kRaiseRequest;
            (void)!send(peers_[i].fd, &ok, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
        }
        drop(i);  // answered, another byte, gone, or silent past its deadline
    }
    armTimer();
    return raise;
}

PokeResult pokeRunningInstance(const std::string& title) {
    const int fd = connectTo(addressOf(title));
    if (fd < 0) return PokeResult::NoCopy;
    // A copy that accepts the connection is running, whether or not it answers in time.
    PokeResult result = PokeResult::Running;
    const char request = kRaiseRequest;
    pollfd p{fd, POLLIN, 0};
    char answer = 0;
    if (write(fd, &request, 1) == 1 && poll(&p, 1, kAnswerWaitMs) > 0 && read(fd, &answer, 1) == 1 &&
        answer == kRaiseRequest)
        result = PokeResult::Answered;
    close(fd);
    return result;
}

std::string instanceAddress(const std::string& title) {
    const Address a = addressOf(title);
    if (!a.path.empty()) return a.path;
    return "@" + std::string(a.addr.sun_path + 1, a.length - offsetof(sockaddr_un, sun_path) - 1);
}

}  // namespace zentrav
