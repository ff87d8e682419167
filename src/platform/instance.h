// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a running copy of the program: by the exact title of a top-level window on an X display,
// and through a per-user local socket named after the title, which every copy holds.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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

// The per-user local socket a running copy always holds, so that a copy on any window system (X11,
// Wayland, none) finds it. It is named after the title and the user's display session: a socket
// file in $XDG_RUNTIME_DIR (the user's own folder) when there is one, else an abstract socket name
// with the user's id. Tests give each run its own XDG_RUNTIME_DIR.
//
// It never waits: the program watches descriptor() from its event loop and calls acceptRequest()
// when it is readable. A copy that connects is kept, among others, until it sends its request or
// its deadline passes, so that one that connects and says nothing (or sends its byte late) holds
// neither the user interface nor the copies that come after it.
class InstanceListener {
public:
    InstanceListener() = default;
    ~InstanceListener();  // closes the socket and the connections, and removes its file
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;

    // Takes the name: true when this copy now listens under it; false when another copy holds it
    // (or it cannot be taken). A socket file left by a copy that ended without removing it is
    // taken over.
    bool listen(const std::string& title);
    bool listening() const { return fd_ >= 0; }
    // Readable whenever there is something to serve: a copy connects, a connected copy sends, or
    // the deadline of a silent one passes.
    int descriptor() const { return events_; }
    // Serves what is waiting, without waiting: takes new connections, reads the requests that have
    // come, drops connections past their deadline. True when a copy asked this one to come to the
    // front (it has been answered).
    bool acceptRequest();
    // Connections taken that have not yet sent their request.
    std::size_t waiting() const { return peers_.size(); }

private:
    struct Peer {
        int fd = -1;
        long long deadlineNs = 0;  // on the monotonic clock
    };
    void takeConnections(long long nowNs);
    void drop(std::size_t peer);
    void armTimer();

    int fd_ = -1;      // the listening socket
    int events_ = -1;  // epoll: the socket, the connections, the timer
    int timer_ = -1;   // timerfd: the earliest deadline of a connection
    std::vector<Peer> peers_;
    std::string path_;  // the socket file, when the name is one
    unsigned long inode_ = 0, device_ = 0;
};

enum class PokeResult {
    NoCopy,    // nobody listens under the name
    Running,   // a copy listens, but did not answer in time
    Answered,  // a copy took the request to come to the front
};

// Asks the copy listening under the title to come to the front.
PokeResult pokeRunningInstance(const std::string& title);

// Where the copy of this user and session listens: a socket file's path, or "@" and an abstract
// name.
std::string instanceAddress(const std::string& title);

}  // namespace zentrav
