// SPDX-License-Identifier: GPL-3.0-or-later
#include "gps/netsource.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/text.h"

namespace zentrav {

namespace {

using Clock = EventSet::Clock;
// The stack buffer of one recv; a turn may take several of them, up to kReadTurnBytes.
constexpr std::size_t kReceiveBytes = 4096;

// A host containing ':' is taken as IPv6 and bracketed: host "::1" and service "2947" give
// "[::1]:2947", while "localhost" and "10110" give "localhost:10110".
std::string where(const SourceName& name) {
    const bool v6 = name.host.find(':') != std::string::npos;
    return (v6 ? "[" + name.host + "]" : name.host) + ":" + name.service;
}

// SO_ERROR is the outcome of a non-blocking connect, 0 once connected; if getsockopt itself fails,
// its own errno is returned.
int socketError(int fd) {
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
}

class NetSource : public GpsSource {
public:
    explicit NetSource(SourceName name) : GpsSource(std::move(name)) { lookUp(); }
    ~NetSource() override { close(); }

    int descriptor() const override { return closed_ ? -1 : events_.descriptor(); }

    // The turn of a network source: whatever its descriptor said is ready is done, in the order of
    // its steps (lookup, connection, bytes), and at most kReadTurnBytes are read.
    bool read(std::string& into) override {
        if (closed_) return false;
        // The wake-up is cleared first because each step below sets the next one it needs.
        events_.clearWake();
        // The steps are tested in turn, not as alternatives: a lookup answered in this turn starts
        // the Connector, and its first attempt, in the same turn.
        if (step_ == Step::LookingUp) lookedUp();
        if (step_ == Step::Connecting) connecting();
        if (step_ == Step::Resting && Clock::now() >= retryAt_) lookUp();
        // True while the connection is still being made: the source is alive but has no bytes yet.
        if (step_ != Step::Connected) return true;
        return receive(into);
    }

    // A network source takes itself up again; the receiver has nothing to reopen.
    bool reopen() override { return !closed_; }

    void close() override {
        drop();
        lookup_.reset();
        closed_ = true;
    }

    // Before the first connection, a lookup shows the host and a connection attempt shows
    // host:port; after it, every unconnected step shows Reconnecting with the source's text, and
    // Connected shows the default phase.
    SourcePhase phase() const override {
        switch (step_) {
        case Step::LookingUp:
            return connectedOnce_ ? SourcePhase{SourcePhase::Kind::Reconnecting, name().text}
                                  : SourcePhase{SourcePhase::Kind::LookingUp, name().host};
        case Step::Connecting:
            return connectedOnce_ ? SourcePhase{SourcePhase::Kind::Reconnecting, name().text}
                                  : SourcePhase{SourcePhase::Kind::Connecting, where(name())};
        case Step::Resting: return {SourcePhase::Kind::Reconnecting, name().text};
        case Step::Connected: break;
        }
        return {};
    }

    std::optional<SourceFailure> failure() const override { return failure_; }

private:
    enum class Step { LookingUp, Connecting, Connected, Resting };

    // The host's name is looked up afresh at every connection: an address may have changed since.
    void lookUp() {
        step_ = Step::LookingUp;
        lookup_ = std::make_unique<NameLookup>(name().host, name().service);
        // The wake-up at the deadline lets a name server that never answers be noticed on time.
        events_.watch(lookup_->descriptor(), true);
        deadline_ = Clock::now() + std::chrono::milliseconds(kLookupWaitMs);
        events_.wakeAt(deadline_);
    }

    // addresses_ keeps the answer of the last lookup that found any, so a reconnection can reach
    // known addresses when the name server is silent or fails.
    void lookedUp() {
        if (!lookup_->done()) {
            if (Clock::now() < deadline_) return;
            // The name server has not answered: the addresses found before, if any, serve.
            giveUpLookup();
            if (addresses_.empty()) return fail(fromUtf8("El servidor de nombres no contesta por \"" + name().host + "\""));
        } else {
            std::vector<Address> found = lookup_->addresses();
            const std::string error = lookup_->error();
            giveUpLookup();
            if (!found.empty()) addresses_ = std::move(found);
            if (addresses_.empty()) return fail(error);
        }
        // The Connector gets its own copy of the addresses and a deadline kConnectWaitMs from now.
        step_ = Step::Connecting;
        connector_ = std::make_unique<Connector>(events_, addresses_, Clock::now() + std::chrono::milliseconds(kConnectWaitMs));
    }

    void giveUpLookup() {
        // Unwatched before it is dropped: the thread may still write the eventfd later, and that
        // must not wake this event set.
        if (lookup_) events_.forget(lookup_->descriptor());
        lookup_.reset();
    }

    void connecting() {
        switch (connector_->step()) {
        // Pending: the Connector has already set its own wake-up.
        case Connector::State::Pending: return;
        case Connector::State::Failed: {
            const int error = connector_->error();
            connector_.reset();
            return fail(connectReason(name(), error));
        }
        case Connector::State::Connected: break;
        }
        // Taking the socket leaves the Connector nothing to close when it is destroyed.
        fd_ = connector_->take();
        connector_.reset();
        // While connected, the socket alone drives reads; no timer is needed.
        events_.noWake();
        events_.watch(fd_, true);
        step_ = Step::Connected;
        connectedOnce_ = true;
        // A new connection starts at a line start, whatever the old filter was in the middle of.
        filter_ = GpsdFilter();
        // gpsd says nothing of its receivers until asked to watch them. A few bytes into a fresh
        // connection's empty buffer always fit: a failure here is the connection's, and the next
        // read reports it.
        if (name().kind == SourceName::Kind::Gpsd) {
            const std::size_t length = std::strlen(kGpsdWatchNmea);
            // After a short or failed send, the socket is shut down, so the next recv sees the end
            // and the source rests and reconnects.
            if (send(fd_, kGpsdWatchNmea, length, MSG_NOSIGNAL) != static_cast<ssize_t>(length)) shutdown(fd_, SHUT_RDWR);
        }
    }

    bool receive(std::string& into) {
        if (receiveTurn(fd_, into, name().kind == SourceName::Kind::Gpsd ? &filter_ : nullptr)) return true;
        // The other end closed or the socket failed: the socket goes, a new lookup follows after
        // kReconnectMs, and this turn reports false.
        drop();
        rest();
        return false;
    }

    // The first connection failed: the receiver is told (and closes the source); a later one
    // is tried again after a rest.
    void fail(const std::string& reason) {
        // Only the first failure before any connection is kept; every later failure just rests and
        // tries again.
        if (!connectedOnce_ && !failure_) failure_ = SourceFailure{false, reason};
        drop();
        rest();
    }

    void rest() {
        step_ = Step::Resting;
        retryAt_ = Clock::now() + std::chrono::milliseconds(kReconnectMs);
        events_.wakeAt(retryAt_);
    }

    // The socket number is reset to -1, so calling this again (close after a failure) closes
    // nothing twice.
    void drop() {
        connector_.reset();
        giveUpLookup();
        if (fd_ >= 0) {
            events_.forget(fd_);
            ::close(fd_);
        }
        fd_ = -1;
    }

    EventSet events_;
    Step step_ = Step::LookingUp;
    std::unique_ptr<NameLookup> lookup_;
    std::unique_ptr<Connector> connector_;
    std::vector<Address> addresses_;
    Clock::time_point deadline_;
    Clock::time_point retryAt_;
    int fd_ = -1;
    bool connectedOnce_ = false;
    bool closed_ = false;
    std::optional<SourceFailure> failure_;
    GpsdFilter filter_;
};

}  // namespace

Connector::Connector(EventSet& events, std::vector<Address> addresses, Clock::time_point deadline)
    : events_(events), addresses_(std::move(addresses)), deadline_(deadline) {
    // The first step starts the first address at once.
    nextAttempt_ = Clock::now();
}

Connector::~Connector() {
    for (const int fd : attempts_) {
        events_.forget(fd);
        ::close(fd);
    }
    if (connected_ >= 0) ::close(connected_);
}

// An address whose socket cannot be made, or whose connect fails at once, is skipped with its
// errno kept in error_; true once one attempt is under way. A connect that succeeds at once is
// still taken as the winner only in step.
bool Connector::startNext() {
    while (next_ < addresses_.size()) {
        const Address& a = addresses_[next_++];
        const int fd = socket(a.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            error_ = errno;
            continue;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.length) == 0 || errno == EINPROGRESS) {
            attempts_.push_back(fd);
            events_.watch(fd, false, true);
            nextAttempt_ = Clock::now() + std::chrono::milliseconds(kAttemptDelayMs);
            return true;
        }
        error_ = errno;
        ::close(fd);
    }
    return false;
}

Connector::State Connector::step() {
    if (connected_ >= 0) return State::Connected;
    // Attempts that have an answer: the first connected one wins, the failed ones go.
    for (auto it = attempts_.begin(); it != attempts_.end();) {
        const int fd = *it;
        if (!readyToWrite(fd)) {
            ++it;
            continue;
        }
        const int error = socketError(fd);
        events_.forget(fd);
        it = attempts_.erase(it);
        if (error == 0) {
            connected_ = fd;
            for (const int other : attempts_) {
                events_.forget(other);
                ::close(other);
            }
            attempts_.clear();
            return State::Connected;
        }
        error_ = error;
        ::close(fd);
        // A failed attempt lets the next address go at once.
        nextAttempt_ = Clock::now();
    }
    const auto now = Clock::now();
    if (now >= deadline_) {
        // ETIMEDOUT is set only when attempts were still under way at the deadline; otherwise
        // error_ keeps the last failure's errno, or ECONNREFUSED when no attempt was made.
        if (!attempts_.empty()) error_ = ETIMEDOUT;
        return State::Failed;
    }
    // With addresses A and B, A starts at 0 ms and nextAttempt_ becomes 250 ms; if A is still
    // pending then, B starts while A goes on; if A was refused at 100 ms, nextAttempt_ was reset
    // to now and B starts in that step.
    if ((attempts_.empty() || now >= nextAttempt_) && next_ < addresses_.size()) {
        startNext();
        // A socket that failed at once leaves nothing under way: try the next one now.
        while (attempts_.empty() && next_ < addresses_.size()) startNext();
    }
    // Every address has been used and none is under way: the step fails before the deadline.
    if (attempts_.empty()) return State::Failed;
    // The next wake-up is the next attempt's time while addresses remain, and otherwise only the
    // deadline.
    events_.wakeAt(next_ < addresses_.size() ? std::min(nextAttempt_, deadline_) : deadline_);
    return State::Pending;
}

int Connector::take() {
    const int fd = connected_;
    // After this, a second take gives -1 and the destructor leaves the socket open.
    connected_ = -1;
    return fd;
}

std::string connectReason(const SourceName& name, int error) {
    const bool gpsd = name.kind == SourceName::Kind::Gpsd;
    const std::string at = where(name);
    switch (error) {
    case ECONNREFUSED:
        // ECONNREFUSED is told apart for gpsd, with the command that starts it; any unlisted errno
        // falls back to the system's text after host:port.
        return fromUtf8(gpsd ? "gpsd no atiende en " + at + " (¿está en marcha? systemctl start gpsd)"
                             : "Nadie atiende en " + at);
    case ETIMEDOUT:
        return fromUtf8(at + " no contesta");
    case EHOSTUNREACH:
    case ENETUNREACH:
        return fromUtf8("No se llega a " + at + ": la red no tiene camino hasta esa máquina");
    default:
        return fromUtf8(at + ": ") + std::strerror(error);
    }
}

std::unique_ptr<GpsSource> openNetSource(const SourceName& name) { return std::make_unique<NetSource>(name); }

bool receiveTurn(int fd, std::string& into, GpsdFilter* filter) {
    char buf[kReceiveBytes];
    std::size_t taken = 0;
    // The min below keeps the total at or under kReadTurnBytes; reaching it returns true even if
    // more is waiting, and that is left for the next turn.
    while (taken < kReadTurnBytes) {
        const ssize_t n = recv(fd, buf, std::min(sizeof buf, kReadTurnBytes - taken), 0);
        if (n > 0) {
            taken += static_cast<std::size_t>(n);
            const std::string_view bytes(buf, static_cast<std::size_t>(n));
            if (filter) filter->pass(bytes, into);
            else into.append(bytes);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // recv giving 0 (the other end closed) or a real error gives false; EAGAIN means the
        // socket is drained for now, and gives true.
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

void GpsdFilter::pass(std::string_view bytes, std::string& into) {
    for (const char c : bytes) {
        // Each line is judged by its first byte, and its '\n' belongs to it, so a JSON line goes
        // with its newline. The state lasts across calls: a line cut between two reads keeps its
        // judgement. Input "{...}\n$GPGGA...\r\n" passes only "$GPGGA...\r\n".
        if (lineStart_) json_ = c == '{';
        lineStart_ = c == '\n';
        if (!json_) into += c;
    }
}

}  // namespace zentrav
