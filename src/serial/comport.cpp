// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/comport.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "core/number.h"
#include "core/text.h"

namespace zentrav {

namespace {

using Clock = std::chrono::steady_clock;

// Descriptors 0 to 2 belong to the standard streams; a port handle must also be greater than 0,
// since the receiver takes a handle of 0 or less for "no port".
constexpr int kLowestHandle = 3;

speed_t speedOf(int baud) {
    switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    case 500000: return B500000;
    case 576000: return B576000;
    case 1000000: return B1000000;
    case 1152000: return B1152000;
    case 1500000: return B1500000;
    case 2000000: return B2000000;
    case 2500000: return B2500000;
    case 3000000: return B3000000;
    case 3500000: return B3500000;
    case 4000000: return B4000000;
    default: return B0;
    }
}

void fail(ComFailure* failure, ComFailure::Step step, int error) {
    if (failure) *failure = ComFailure{step, error};
}

// Open an existing device for reading and writing, not shared: an exclusive lock that every
// other open through this layer respects, and the terminal's own exclusive mode for programs
// that do not lock. A symbolic link is followed at each open, so a stable name finds a receiver
// that came back under another device name.
int openDevice(const std::string& path, ComFailure* failure) {
    if (path.empty()) {
        fail(failure, ComFailure::Step::Open, ENOENT);
        return -1;
    }
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A terminal in exclusive mode (another program holds it) refuses with "busy".
        fail(failure, errno == EBUSY ? ComFailure::Step::InUse : ComFailure::Step::Open, errno);
        return -1;
    }
    if (fd < kLowestHandle) {
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kLowestHandle);
        const int error = errno;
        close(fd);
        if (moved < 0) {
            fail(failure, ComFailure::Step::Open, error);
            return -1;
        }
        fd = moved;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        fail(failure, ComFailure::Step::InUse, errno);
        close(fd);
        return -1;
    }
    ioctl(fd, TIOCEXCL);
    return fd;
}

// A group or a user by name ("dialout", "root"), or by number when it has no name.
std::string groupName(gid_t gid) {
    if (const group* g = getgrgid(gid)) return g->gr_name;
    return std::to_string(gid);
}

std::string userName(uid_t uid) {
    if (const passwd* p = getpwuid(uid)) return p->pw_name;
    return std::to_string(uid);
}

// The permission bits as ls shows them, with the type of file first ("crw-rw----").
std::string modeText(mode_t mode) {
    std::string text = S_ISCHR(mode) ? "c" : S_ISDIR(mode) ? "d" : S_ISLNK(mode) ? "l" : "-";
    const char* letters = "rwxrwxrwx";
    for (int bit = 0; bit < 9; ++bit) text += (mode & (0400 >> bit)) ? letters[bit] : '-';
    return text;
}

// Why a device may not be opened, and what helps: joining its group only when that group may read
// and write it; otherwise its own permissions forbid it, and a udev rule (or gpsd, which reads it
// as root) is the way.
std::string permissionAdvice(const std::string& device) {
    const std::string quoted = "\"" + device + "\"";
    struct stat st {};
    if (stat(device.c_str(), &st) != 0) return fromUtf8("Sin permiso para abrir " + quoted);
    const std::string group = groupName(st.st_gid);
    if ((st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP))
        return fromUtf8("Sin permiso para abrir " + quoted + ": el usuario debe pertenecer al grupo \"" + group +
                        "\" (sudo usermod -aG " + group + " $USER, y volver a entrar)");
    return fromUtf8("Sin permiso para abrir " + quoted + ": sus permisos (" + modeText(st.st_mode) + " " +
                    userName(st.st_uid) + " " + group +
                    ") no lo dejan abrir a otros usuarios; una regla de udev (MODE=\"0660\", GROUP=\"dialout\") "
                    "o gpsd (gpsd://localhost:2947) lo resuelven");
}

// Settings refused by a terminal, or by something that is no terminal at all.
ComFailure refusedSettings(int handle) { return {ComFailure::Step::Configure, isatty(handle) ? EINVAL : ENOTTY}; }

int remainingMs(Clock::time_point deadline) {
    // Rounded up: a remainder below one millisecond is still time to wait, not none.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left);
}

}  // namespace

std::string comPortName(int port) {
    return "Com" + ALLTRIM(STR(Number::withAttributes(port, true, 2, 0))) + ":";
}

std::string comSourceName(const std::string& portName) {
    if (portName.size() < 5 || portName.compare(0, 3, "Com") != 0 || portName.back() != ':') return {};
    const std::string digits = portName.substr(3, portName.size() - 4);
    if (digits.size() > 2 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {};
    const int number = std::stoi(digits);
    if (number < 1) return {};
    const std::string variable = "ZENTRAV_COM" + std::to_string(number);
    if (const char* source = std::getenv(variable.c_str()); source && *source) return source;
    return "/dev/ttyS" + std::to_string(number - 1);
}

DeviceAndSpeed splitDeviceSpeed(const std::string& source) {
    const std::size_t at = source.rfind('@');
    if (at == std::string::npos || at + 1 == source.size() || source.size() - at > 8) return {source, 0};
    const std::string digits = source.substr(at + 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return {source, 0};
    return {source.substr(0, at), std::stoi(digits)};
}

std::string comDevicePath(const std::string& portName) { return splitDeviceSpeed(comSourceName(portName)).device; }

bool standardBaud(int baud) { return speedOf(baud) != B0; }

int baudOf(speed_t speed) {
    static constexpr int kRates[] = {50,      75,      110,     134,     150,     200,     300,     600,
                                     1200,    1800,    2400,    4800,    9600,    19200,   38400,   57600,
                                     115200,  230400,  460800,  921600,  500000,  576000,  1000000, 1152000,
                                     1500000, 2000000, 2500000, 3000000, 3500000, 4000000};
    for (const int baud : kRates)
        if (speedOf(baud) == speed) return baud;
    return 0;
}

std::string comFailureReason(const std::string& device, const ComFailure& failure) {
    const std::string quoted = "\"" + device + "\"";
    switch (failure.step) {
    case ComFailure::Step::InUse:
        return fromUtf8("El dispositivo " + quoted + " está en uso por otro programa (gpsd, por ejemplo: "
                        "léalo entonces con gpsd://localhost:2947)");
    case ComFailure::Step::Configure:
        if (failure.error == ENOTTY) return fromUtf8(quoted + " no es un puerto serie");
        return fromUtf8(quoted + " no admite esa velocidad o ese formato de línea");
    case ComFailure::Step::Open:
        break;
    }
    switch (failure.error) {
    case ENOENT:
        return fromUtf8("No existe " + quoted + ": el receptor no está conectado o tiene otro nombre "
                        "(mejor el de /dev/serial/by-id)");
    case EACCES:
    case EPERM:
        return permissionAdvice(device);
    case ENXIO:
    case ENODEV:
    case EIO:
        return fromUtf8("El dispositivo " + quoted + " no responde: el receptor se ha desconectado");
    default:
        return fromUtf8(quoted + ": ") + std::strerror(failure.error);
    }
}

int openComDevice(const std::string& device, int baud, int parity, int dataBits, int stopBits, ComFailure* failure) {
    const int handle = openDevice(device, failure);
    if (handle == -1) return -1;
    if (!SETCOMM(handle, baud, parity, dataBits, stopBits)) {
        if (failure) *failure = refusedSettings(handle);
        COMCLOSE(handle);
        return -1;
    }
    return handle;
}

int OPENCOM(Messages& messages, int port, int baud, int parity, int dataBits, int stopBits, bool rawInfrared) {
    const std::string name = comPortName(port);
    const std::string device = comDevicePath(name);
    ComFailure failure;
    const int handle = openDevice(device, &failure);
    if (handle == -1) {
        messages.info("Fallo al abrir " + name + "\n" + comFailureReason(device, failure));
        return -1;
    }
    if (rawInfrared && !RAWIRON(handle)) {
        messages.info("Fallo al iniciar RAWIR");
        COMCLOSE(handle);
        return -1;
    }
    if (!SETCOMM(handle, baud, parity, dataBits, stopBits)) {
        messages.info("Fallo al configurar " + name + "\n" + comFailureReason(device, refusedSettings(handle)));
        COMCLOSE(handle);
        return -1;
    }
    return handle;
}

bool applyLineSettings(termios& t, int baud, int parity, int dataBits, int stopBits) {
    const speed_t speed = speedOf(baud);
    const int size = dataBits & 0xFF;
    const int par = parity & 0xFF;
    const int stop = stopBits & 0xFF;
    tcflag_t sizeFlag = 0;
    switch (size) {
    case 5: sizeFlag = CS5; break;
    case 6: sizeFlag = CS6; break;
    case 7: sizeFlag = CS7; break;
    case 8: sizeFlag = CS8; break;
    default: return false;
    }
    // One and a half stop bits exist only with 5 data bits (a UART then takes CSTOPB as 1.5).
    if (speed == B0 || par > 4 || stop > 2 || (stop == 1 && size != 5)) return false;

    cfmakeraw(&t);  // every byte as received, NUL included; no echo, no line editing, no output mapping
    t.c_iflag &= ~(IXON | IXOFF | IXANY | PARMRK | BRKINT);
    t.c_iflag |= INPCK;  // parity checking on, also when no parity is sent
    // Bytes with framing or parity errors and breaks are dropped rather than read as NUL.
    t.c_iflag |= IGNPAR | IGNBRK;
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD | sizeFlag;
    switch (par) {
    case 1: t.c_cflag |= PARENB | PARODD; break;
    case 2: t.c_cflag |= PARENB; break;
    case 3: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (stop != 0) t.c_cflag |= CSTOPB;
    // Reads never wait in the driver (the descriptor is non-blocking): the layer waits with poll()
    // for its own total time-out. With VMIN 1 a read of an empty line reports "nothing yet"
    // (EAGAIN) and a read of 0 bytes means that the line has hung up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return true;
}

bool SETCOMM(int handle, int baud, int parity, int dataBits, int stopBits) {
    // The driver's queues are its own here: there is nothing to request.
    termios t{};
    tcgetattr(handle, &t);
    if (!applyLineSettings(t, baud, parity, dataBits, stopBits)) return false;
    if (tcsetattr(handle, TCSANOW, &t) != 0) return false;

    // DTR and RTS held off; a line without modem control (a pseudo-terminal) refuses: ignored.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(handle, TIOCMBIC, &lines);

    // The driver reports success when it took any part of the settings, and a line may not have
    // every setting (a pseudo-terminal has neither parity nor other sizes than 8 bits): check that
    // the line holds what was asked.
    termios now{};
    if (tcgetattr(handle, &now) != 0) return false;
    const tcflag_t line = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
    return (now.c_cflag & line) == (t.c_cflag & line) && cfgetospeed(&now) == cfgetospeed(&t);
}

int readAvailable(int handle, std::string& into, int count) {
    if (count <= 0) return 0;
    char buf[kComBufferBytes];
    const ssize_t n = read(handle, buf, std::min<std::size_t>(static_cast<std::size_t>(count), sizeof buf));
    if (n > 0) {
        into.append(buf, static_cast<std::size_t>(n));
        return static_cast<int>(n);
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    return -1;  // end of the line (hung up) or a failed read
}

bool drainPort(int handle, std::string& into) {
    for (;;) {
        const int n = readAvailable(handle, into, kComBufferBytes);
        if (n < 0) return false;
        if (n < kComBufferBytes) return true;
    }
}

int READCOMM(int handle, std::string& buffer, int count) {
    count = std::min(count, kComBufferBytes);
    if (count <= 0) return -1;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kComReadTimeoutMs);
    std::string got;
    got.reserve(static_cast<std::size_t>(count));
    while (static_cast<int>(got.size()) < count) {
        if (readAvailable(handle, got, count - static_cast<int>(got.size())) < 0) break;
        if (static_cast<int>(got.size()) >= count) break;
        const int left = remainingMs(deadline);
        if (left == 0) break;
        pollfd p{handle, POLLIN, 0};
        const int r = poll(&p, 1, left);
        if (r < 0 && errno != EINTR) break;
        if (r > 0 && (p.revents & POLLNVAL)) break;
    }
    if (got.empty()) return -1;
    if (buffer.size() < got.size()) buffer.resize(got.size(), ' ');
    std::copy(got.begin(), got.end(), buffer.begin());
    return static_cast<int>(got.size());
}

int WRITECOMM(int handle, std::string_view text, int count) {
    std::size_t left = static_cast<std::size_t>(std::clamp(count, 0, static_cast<int>(text.size())));
    const char* p = text.data();
    std::size_t written = 0;
    while (left > 0) {
        const ssize_t n = write(handle, p + written, left);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            left -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd pw{handle, POLLOUT, 0};
            if (poll(&pw, 1, -1) < 0 && errno != EINTR) break;
            if (pw.revents & (POLLERR | POLLHUP | POLLNVAL)) break;
            continue;
        }
        break;
    }
    return written == 0 ? -1 : static_cast<int>(written);
}

std::string COMREAD(int handle, int count) {
    std::string buffer(kComBufferBytes, ' ');
    const int n = READCOMM(handle, buffer, count);
    return n > 0 ? buffer.substr(0, static_cast<std::size_t>(n)) : std::string();
}

bool COMSEND(int handle, std::string_view text) {
    const int n = static_cast<int>(text.size());
    return WRITECOMM(handle, text, n) == n;
}

bool COMCLOSE(int handle) {
    RAWIROFF(handle);
    if (handle >= 0) {
        ioctl(handle, TIOCNXCL);
        close(handle);
    }
    return true;
}

bool RAWIRON(int) { return false; }

bool RAWIROFF(int) { return true; }

}  // namespace zentrav
