// SPDX-License-Identifier: GPL-3.0-or-later
// gps-sim: a simulated receiver on a pseudo-terminal.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/receiver_cli.h"
#include "gps/nmea.h"
#include "gps/source.h"
#include "serial/comport.h"

namespace zentrav::cli {

namespace {

struct SimOptions {
    int baud = kGpsBaud;
    bool emulateSpeed = false;  // --baud given: the line's own speed matters
    std::string talker = "GP";
    bool loop = false;
    std::optional<std::string> link;
    std::optional<std::string> file;
};

SimOptions parseSim(const ParsedArgs& args) {
    SimOptions o;
    if (const std::optional<std::string> baud = args.value("--baud")) {
        o.baud = wholeArg(*baud, "a baud rate", 50, 4000000);
        if (!standardBaud(o.baud))
            throw UsageError("not a serial line's speed: '" + *baud + "' (expected 4800, 9600, 19200, 38400, 57600, 115200...)");
        o.emulateSpeed = true;
    }
    if (const std::optional<std::string> talker = args.value("--talker")) {
        o.talker = *talker;
        if (o.talker.size() != 2 || !std::all_of(o.talker.begin(), o.talker.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
            throw UsageError("not a talker: '" + o.talker + "' (expected two capital letters: GP, GN, GL...)");
    }
    o.loop = args.has("--loop");
    o.link = args.value("--link");
    if (!args.arguments().empty()) o.file = args.arguments()[0];
    return o;
}

// ddmm.mmmm / dddmm.mmmm and the hemisphere letter of an angle.
std::string nmeaAngle(double deg, int degreeDigits, char positive, char negative) {
    const double a = std::fabs(deg);
    int whole = static_cast<int>(a);
    double minutes = std::round((a - whole) * 60 * 10000) / 10000;
    if (minutes >= 60) {
        minutes -= 60;
        ++whole;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*d%07.4f,%c", degreeDigits, whole, minutes, deg < 0 ? negative : positive);
    return buf;
}

// The satellites in view of the simulated receiver: GPS number, elevation and azimuth at the
// start, and the signal; the first eight are used in the fix. They wheel slowly round the sky.
struct SimSatellite {
    int prn, elevation, azimuth, snr;
};
constexpr SimSatellite kSimSky[] = {
    {2, 62, 41, 44}, {5, 48, 290, 41}, {12, 35, 120, 38}, {13, 22, 198, 33}, {15, 71, 260, 46},
    {18, 15, 330, 29}, {24, 40, 75, 40}, {25, 28, 160, 36}, {29, 8, 12, 0}, {31, 5, 222, 0},
};
constexpr int kSimUsed = 8;

// A receiver walking north-east at 12 knots from a point near Madrid, stamped with the current
// UTC time: each second a GGA, a GSA, the GSV of its sky, an RMC and a VTG, as receivers of today
// send them (GGA, RMC and VTG from the given talker; the sky of GPS satellites from "GP").
std::string simulatedFix(long second, std::time_t now, const std::string& talker) {
    constexpr double kKnots = 12.0;
    constexpr double kCourseDeg = 45.0;
    constexpr double kMetresPerKnotSecond = 1852.0 / 3600.0;
    constexpr double kMetresPerDegree = 111320.0;
    const double metres = kKnots * kMetresPerKnotSecond * static_cast<double>(second);
    const double north = metres * std::cos(kCourseDeg * M_PI / 180);
    const double east = metres * std::sin(kCourseDeg * M_PI / 180);
    const double lat = 40.4168 + north / kMetresPerDegree;
    const double lon = -3.7038 + east / (kMetresPerDegree * std::cos(lat * M_PI / 180));
    std::tm utc{};
    gmtime_r(&now, &utc);
    char time[16], date[16];
    std::strftime(time, sizeof time, "%H%M%S", &utc);
    std::strftime(date, sizeof date, "%d%m%y", &utc);
    const std::string pos = nmeaAngle(lat, 2, 'N', 'S') + "," + nmeaAngle(lon, 3, 'E', 'W');
    std::string out = nmeaSentence(talker + "GGA," + std::string(time) + "," + pos + ",1,08,0.9,667.0,M,51.2,M,,");
    std::string used;
    for (int i = 0; i < 12; ++i) used += "," + (i < kSimUsed ? std::to_string(kSimSky[i].prn) : std::string());
    out += nmeaSentence(talker + "GSA,A,3" + used + ",1.6,0.9,1.3");
    constexpr int kInView = static_cast<int>(std::size(kSimSky));
    constexpr int kPerMessage = 4;
    const int messages = (kInView + kPerMessage - 1) / kPerMessage;
    for (int m = 0; m < messages; ++m) {
        std::string gsv = "GPGSV," + std::to_string(messages) + "," + std::to_string(m + 1) + "," + std::to_string(kInView);
        for (int i = m * kPerMessage; i < std::min(kInView, (m + 1) * kPerMessage); ++i) {
            const SimSatellite& sat = kSimSky[i];
            char group[40];
            std::snprintf(group, sizeof group, ",%02d,%02d,%03ld,", sat.prn, sat.elevation, (sat.azimuth + second / 60) % 360);
            gsv += group + (sat.snr ? std::to_string(sat.snr) : std::string());
        }
        out += nmeaSentence(gsv);
    }
    out += nmeaSentence(talker + "RMC," + std::string(time) + ",A," + pos + ",012.0,045.0," + date + ",,");
    out += nmeaSentence(talker + "VTG,045.0,T,,M,012.0,N,022.2,K,A");
    return out;
}

// What a serial port set to `readBaud` makes of bytes sent at `sentBaud` (8 data bits, no parity,
// one stop bit, the line idle before them). Its UART takes each falling edge of the idle line as a
// start bit, checks it at the middle of that bit, samples the middle of each data bit and of the
// stop bit at its own speed, and calls a frame whose stop bit reads 0 a framing error. The
// terminal's input settings then decide what is read of such a frame: nothing (IGNPAR, or IGNBRK
// for a break, a frame of all zeros), the marked byte (PARMRK: 0377 0 and the byte) or a NUL.
std::string seenAtSpeed(std::string_view sent, int sentBaud, int readBaud, tcflag_t iflag) {
    if (sentBaud == readBaud) return std::string(sent);
    // Time in units of 1 / (2 x sentBaud x readBaud) seconds: a sent bit lasts 2 x readBaud units
    // and a read bit 2 x sentBaud, so that every sample falls on a whole unit.
    const long long sentBit = 2LL * readBaud;
    const long long readBit = 2LL * sentBaud;
    const long long bits = 10LL * static_cast<long long>(sent.size());
    // The line's level during sent bit k: start bit 0, data bits least significant first, stop
    // bit 1, idle 1 outside.
    auto level = [&](long long k) -> int {
        if (k < 0 || k >= bits) return 1;
        const long long bit = k % 10;
        if (bit == 0) return 0;
        if (bit == 9) return 1;
        return (static_cast<unsigned char>(sent[static_cast<std::size_t>(k / 10)]) >> (bit - 1)) & 1;
    };
    auto sample = [&](long long t) { return level(t / sentBit); };
    std::string seen;
    long long t = 0;
    for (;;) {
        long long k = (t + sentBit - 1) / sentBit;  // edges fall on the sent bits' boundaries
        while (k < bits && !(level(k) == 0 && level(k - 1) == 1)) ++k;
        if (k >= bits) break;
        const long long start = k * sentBit;
        const long long middle = start + readBit / 2;
        if (sample(middle) != 0) {  // a glitch, not a start bit
            t = middle;
            continue;
        }
        int data = 0;
        for (int i = 0; i < 8; ++i) data |= sample(middle + (i + 1) * readBit) << i;
        const bool framed = sample(middle + 9 * readBit) == 1;
        t = middle + 9 * readBit;
        if (framed) seen += static_cast<char>(data);
        else if (data == 0 && (iflag & IGNBRK)) continue;
        else if (iflag & IGNPAR) continue;
        else if (iflag & PARMRK) seen += std::string("\377\0", 2) + static_cast<char>(data);
        else seen += '\0';
    }
    return seen;
}

// The speed of a line no reader has set yet.
constexpr int kIdleBaud = 50;

class SimLine {
public:
    // `emulateSpeed`: the line carries what a port at its current speed would see of a receiver
    // sending at `baud`.
    SimLine(int baud, bool emulateSpeed) : baud_(baud), emulateSpeed_(emulateSpeed) {}
    ~SimLine() {
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    bool open() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
        char name[256];
        if (ptsname_r(master_, name, sizeof name) != 0) return false;
        path_ = name;
        termios raw{};
        tcgetattr(master_, &raw);
        cfmakeraw(&raw);
        tcsetattr(master_, TCSANOW, &raw);
        // The simulator keeps the line itself open, so that a reader may come and go: while none
        // reads, sentences that do not fit the line's buffer are dropped, as a receiver's would be.
        slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0) return false;
        // Until a reader sets the line to the receiver's speed, it runs at a speed no reader uses:
        // a receiver read at the wrong speed gives nothing clean.
        const speed_t idle = baud_ == kIdleBaud ? B75 : B50;
        cfsetispeed(&raw, idle);
        cfsetospeed(&raw, idle);
        tcsetattr(slave_, TCSANOW, &raw);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        next_ = std::chrono::steady_clock::now();
        return true;
    }
    const std::string& path() const { return path_; }
    // Sends the bytes as a line at the baud rate would carry them (ten bits a byte), in slices of
    // about 10 ms. False when interrupted.
    bool send(const std::string& bytes) {
        const std::size_t slice = std::max<std::size_t>(1, static_cast<std::size_t>(baud_ / 10 / 100));
        for (std::size_t at = 0; at < bytes.size(); at += slice) {
            const std::string part = bytes.substr(at, slice);
            const std::string line = emulateSpeed_ ? asSeen(part) : part;
            if (!line.empty() && ::write(master_, line.data(), line.size()) < 0 && errno != EAGAIN && errno != EINTR)
                return false;
            next_ += std::chrono::microseconds(static_cast<long long>(part.size()) * 10 * 1000000 / baud_);
            if (!sleepUntil(next_)) return false;
        }
        return true;
    }
    bool idleUntil(std::chrono::steady_clock::time_point t) {
        if (t > next_) next_ = t;
        return sleepUntil(next_);
    }
    std::chrono::steady_clock::time_point now() const { return next_; }

private:
    // The bytes as the reader of the line gets them at the speed and with the input settings it
    // has set (the simulator's own end of the line shares them).
    std::string asSeen(const std::string& bytes) const {
        termios t{};
        if (tcgetattr(slave_, &t) != 0) return bytes;
        const speed_t speed = cfgetispeed(&t);
        // Speed 0 hangs the line up: nothing goes over it. A speed of no known rate (set by number)
        // is some wrong speed: what a slow port makes of the bytes.
        if (speed == B0) return {};
        const int readBaud = baudOf(speed);
        return seenAtSpeed(bytes, baud_, readBaud > 0 ? readBaud : kIdleBaud, t.c_iflag);
    }
    static bool sleepUntil(std::chrono::steady_clock::time_point t) {
        while (!g_stop && std::chrono::steady_clock::now() < t)
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                t - std::chrono::steady_clock::now(), std::chrono::milliseconds(50)));
        return !g_stop;
    }
    int baud_;
    bool emulateSpeed_;
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::chrono::steady_clock::time_point next_;
};

// PATH becomes a symbolic link to the device. An existing symbolic link is replaced; any other file
// is left alone and refused.
bool makeLink(const std::string& link, const std::string& target) {
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        std::cerr << "zentrav-cli gps-sim: '" << link << "' exists and is not a symbolic link\n";
        return false;
    }
    const std::string temporary = link + ".zentrav-" + std::to_string(getpid());
    if (symlink(target.c_str(), temporary.c_str()) != 0 || rename(temporary.c_str(), link.c_str()) != 0) {
        std::cerr << "zentrav-cli gps-sim: cannot make the link '" << link << "': " << std::strerror(errno) << "\n";
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

void removeLink(const std::string& link, const std::string& target) {
    char buf[4096];
    const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    if (n > 0 && std::string(buf, static_cast<std::size_t>(n)) == target) unlink(link.c_str());
}

std::optional<std::string> readWholeFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    ReadSource source(fd, false, 1 << 16);
    while (std::optional<std::string> chunk = source.next()) text += *chunk;
    close(fd);
    if (source.failed()) return std::nullopt;
    return text;
}

int runSim(const ParsedArgs& args) {
    const SimOptions o = parseSim(args);
    std::string text;
    if (o.file) {
        std::optional<std::string> read = readWholeFile(*o.file);
        if (!read) {
            std::cerr << "zentrav-cli gps-sim: cannot read '" << *o.file << "': " << std::strerror(errno) << "\n";
            return kExitFailure;
        }
        text = std::move(*read);
    }
    stopOnSignals();

    SimLine line(o.baud, o.emulateSpeed);
    if (!line.open()) {
        std::cerr << "zentrav-cli gps-sim: no pseudo-terminal: " << std::strerror(errno) << "\n";
        return kExitFailure;
    }
    if (o.link && !makeLink(*o.link, line.path())) return kExitFailure;
    std::cout << line.path() << std::endl;

    if (o.file) {
        do {
            for (std::size_t at = 0; at < text.size() && !g_stop;) {
                std::size_t nl = text.find('\n', at);
                nl = nl == std::string::npos ? text.size() : nl + 1;
                if (!line.send(text.substr(at, nl - at))) break;
                at = nl;
            }
        } while (o.loop && !g_stop && !text.empty());
        if (!g_stop) std::cerr << "zentrav-cli gps-sim: end of '" << *o.file << "'; the line stays open until interrupted\n";
        while (!g_stop) line.idleUntil(line.now() + std::chrono::seconds(1));
    } else {
        const auto start = line.now();
        for (long second = 0; !g_stop; ++second) {
            if (!line.send(simulatedFix(second, std::time(nullptr), o.talker))) break;
            line.idleUntil(start + std::chrono::seconds(second + 1));
        }
    }
    if (o.link) removeLink(*o.link, line.path());
    return kExitOk;
}

}  // namespace

void addGpsSimCommand(std::vector<Command>& table) {
    table.push_back(
        {"gps-sim", "a simulated GPS receiver on a pseudo-terminal",
         "Opens a pseudo-terminal and prints its device path (PATH, when given, becomes a symbolic\n"
         "link to it). With FILE, writes its lines paced as a receiver at N baud would (default\n"
         "4800), again and again with --loop, then keeps the line open and silent; without FILE,\n"
         "sends a fix moving north-east at 12 knots once a second (GGA and RMC, from the talker XX,\n"
         "default GP). Ctrl-C ends it.\n"
         "With --baud N the line carries clean sentences only while the reader has set it to N\n"
         "baud; at another speed it carries what a port at that speed would make of them (garbage,\n"
         "and framing errors as the reader's settings say), so that a reader must find the speed.\n"
         "Watch it with the program: ZENTRAV_COM4=<path> zentrav, then GPS, COM4, CONECTAR.",
         Syntax()
             .option("--baud", "N", "a baud rate", "a receiver at N baud, whose reader must find the speed")
             .option("--talker", "XX", "two capital letters: GP, GN, GL...",
                     "the talker of the fixes made without FILE (default GP)")
             .flag("--loop", "writes FILE again and again")
             .option("--link", "PATH", "a path for the link", "also makes PATH a symbolic link to the terminal")
             .argument("FILE", Arity::Optional)
             .extra("(one FILE at most)"),
         runSim});
}

}  // namespace zentrav::cli
