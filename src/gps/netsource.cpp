#include "gps/netsource.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "core/text.h"

namespace zentrav {

namespace {

using Clock = std::chrono::steady_clock;

// The receiver takes a handle of 0 or less for "no port": keep sockets clear of 0 to 2.
constexpr int kLowestHandle = 3;
constexpr std::size_t kReceiveBytes = 4096;

struct Address {
    sockaddr_storage addr{};
    socklen_t length = 0;
    int family = AF_UNSPEC;
};

std::string where(const SourceName& name) {
    const bool v6 = name.host.find(':') != std::string::npos;
    return (v6 ? "[" + name.host + "]" : name.host) + ":" + name.service;
}

std::string connectReason(const SourceName& name, int error) {
    const bool gpsd = name.kind == SourceName::Kind::Gpsd;
    const std::string at = where(name);
    switch (error) {
    case ECONNREFUSED:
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

int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

class NetSource : public GpsSource {
public:
    NetSource(SourceName name, std::vector<Address> addresses)
        : GpsSource(std::move(name)), addresses_(std::move(addresses)) {}
    ~NetSource() override { close(); }

    // Tries each address in turn, waiting up to `waitMs` in all for a connection to complete; with
    // 0, a connection under way counts as open. The last error when none could be had.
    bool connectNow(int waitMs, int& error) {
        close();
        error = ECONNREFUSED;
        const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
        for (const Address& a : addresses_) {
            int fd = socket(a.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0) {
                error = errno;
                continue;
            }
            if (fd < kLowestHandle) {
                const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kLowestHandle);
                ::close(fd);
                if (moved < 0) {
                    error = errno;
                    continue;
                }
                fd = moved;
            }
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&a.addr), a.length) == 0) {
                start(fd, false);
                return true;
            }
            if (errno != EINPROGRESS) {
                error = errno;
                ::close(fd);
                continue;
            }
            if (waitMs == 0) {
                start(fd, true);
                return true;
            }
            pollfd p{fd, POLLOUT, 0};
            const int r = poll(&p, 1, remainingMs(deadline));
            const int failed = r <= 0 ? ETIMEDOUT : socketError(fd);
            if (failed == 0) {
                start(fd, false);
                return true;
            }
            error = failed;
            ::close(fd);
            if (remainingMs(deadline) == 0) break;
        }
        return false;
    }

    int descriptor() const override { return fd_; }

    bool read(std::string& into) override {
        if (fd_ < 0) return false;
        if (connecting_) {
            pollfd p{fd_, POLLOUT, 0};
            if (poll(&p, 1, 0) <= 0) return true;  // still under way
            if (socketError(fd_) != 0) {
                close();
                return false;
            }
            connected();
        }
        char buf[kReceiveBytes];
        for (;;) {
            const ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n > 0) {
                const std::string_view bytes(buf, static_cast<std::size_t>(n));
                if (name().kind == SourceName::Kind::Gpsd) filter_.pass(bytes, into);
                else into.append(bytes);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
            close();  // closed by the other end, or failed
            return false;
        }
    }

    bool reopen() override {
        int error = 0;
        return connectNow(0, error);
    }

    void close() override {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        connecting_ = false;
    }

private:
    static int socketError(int fd) {
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
        return error;
    }

    void start(int fd, bool underWay) {
        fd_ = fd;
        connecting_ = underWay;
        filter_ = GpsdFilter();
        if (!underWay) connected();
    }

    // gpsd says nothing of its receivers until asked to watch them.
    void connected() {
        connecting_ = false;
        if (name().kind != SourceName::Kind::Gpsd) return;
        const std::size_t length = std::strlen(kGpsdWatchNmea);
        if (send(fd_, kGpsdWatchNmea, length, MSG_NOSIGNAL) != static_cast<ssize_t>(length)) {
            // A few bytes into a fresh connection's empty buffer always fit: a failure here is the
            // connection's, and the next read reports it.
            shutdown(fd_, SHUT_RDWR);
        }
    }

    std::vector<Address> addresses_;
    int fd_ = -1;
    bool connecting_ = false;
    GpsdFilter filter_;
};

}  // namespace

void GpsdFilter::pass(std::string_view bytes, std::string& into) {
    for (const char c : bytes) {
        if (lineStart_) json_ = c == '{';
        lineStart_ = c == '\n';
        if (!json_) into += c;
    }
}

std::unique_ptr<GpsSource> openNetSource(const SourceName& name, SourceFailure& failure) {
    // Looked up once, now: the reconnections of a receiver that went away must not wait for a
    // name server.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int looked = getaddrinfo(name.host.c_str(), name.service.c_str(), &hints, &found);
    if (looked != 0) {
        failure.reason = looked == EAI_NONAME || looked == EAI_NODATA || looked == EAI_AGAIN
                             ? fromUtf8("No se encuentra la máquina \"" + name.host + "\"")
                             : fromUtf8("\"" + name.host + "\": ") + gai_strerror(looked);
        return nullptr;
    }
    std::vector<Address> addresses;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        Address address;
        std::memcpy(&address.addr, a->ai_addr, a->ai_addrlen);
        address.length = a->ai_addrlen;
        address.family = a->ai_family;
        addresses.push_back(address);
    }
    freeaddrinfo(found);
    auto source = std::make_unique<NetSource>(name, std::move(addresses));
    int error = 0;
    if (source->connectNow(kConnectWaitMs, error)) return source;
    failure.reason = connectReason(name, error);
    return nullptr;
}

}  // namespace zentrav
