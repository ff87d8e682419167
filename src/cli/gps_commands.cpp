// nmea and gps-sim: the receiver fed from a file, and a simulated receiver on a pseudo-terminal.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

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

#include "cli/cli.h"
#include "gps/nmea.h"
#include "gps/tgps.h"
#include "table/workarea.h"

namespace zentrav::cli {

namespace {

// Status 1 is for an input, a table, a device or a link that fails; usage errors go through
// UsageError instead.
constexpr int kExitFailure = 1;

// ---- nmea ----------------------------------------------------------------------------------

std::string json(const std::optional<std::string>& v) { return v ? jsonString(*v) : "null"; }
// A number that is not finite (NaN or infinity) has no JSON form and is written as null, as a
// missing optional text is.
std::string json(double v) { return std::isfinite(v) ? shortestText(v) : "null"; }
std::string json(bool v) { return v ? "true" : "false"; }

// Every member of the receiver, in declaration order of the names shown.
std::string receiverJson(const TGps& g) {
    // The array aNMEA comes first, then one key for each member. nRetry is widened to double so
    // that it uses the same number writer.
    std::string out = "{\"aNMEA\":[";
    for (std::size_t k = 0; k < g.aNMEA.size(); ++k) out += (k ? "," : "") + json(g.aNMEA[k]);
    out += "],\"cNMEA\":" + json(g.cNMEA);
    out += ",\"cTime\":" + json(g.cTime);
    out += ",\"cDate\":" + json(g.cDate);
    out += ",\"cLat\":" + json(g.cLat);
    out += ",\"cNS\":" + json(g.cNS);
    out += ",\"cLong\":" + json(g.cLong);
    out += ",\"cEW\":" + json(g.cEW);
    out += ",\"nLat\":" + json(g.nLat);
    out += ",\"nLong\":" + json(g.nLong);
    out += ",\"cLoc\":" + json(g.cLoc);
    out += ",\"cFix\":" + jsonString(g.cFix);
    out += ",\"cSats\":" + json(g.cSats);
    out += ",\"cAlt\":" + json(g.cAlt);
    out += ",\"cSpeed\":" + json(g.cSpeed);
    out += ",\"CMsgErr\":" + jsonString(g.CMsgErr);
    out += ",\"nRetry\":" + json(static_cast<double>(g.nRetry));
    out += ",\"lGps\":" + json(g.lGps);
    out += ",\"lLog\":" + json(g.lLog);
    return out + "}";
}

// The input cut into reads: lines (each with its line end) or blocks of a fixed size, taken from
// the descriptor as they come, so that a live stream is answered tick by tick.
class ReadSource {
public:
    // The size counts only in block mode; in line mode a read ends at a line feed, whatever its
    // length.
    ReadSource(int fd, bool lines, int size) : fd_(fd), lines_(lines), size_(static_cast<std::size_t>(size)) {}
    // The next read, or nothing at the end of the input.
    std::optional<std::string> next() {
        // Returns as soon as the buffer holds a whole read and reads more only when it does not,
        // so a live pipe yields each line or block as it arrives.
        for (;;) {
            if (lines_) {
                const std::size_t nl = buffer_.find('\n');
                if (nl != std::string::npos) return take(nl + 1);
            } else if (buffer_.size() >= size_) {
                return take(size_);
            }
            // At the end of the input, the rest of the buffer is one last, possibly short read. In
            // line mode 'ab\ncd' gives 'ab\n' and then 'cd'; an empty rest means the end.
            if (eof_) return buffer_.empty() ? std::nullopt : std::optional<std::string>(take(buffer_.size()));
            fill();
        }
    }
    bool failed() const { return failed_; }

private:
    std::string take(std::size_t n) {
        std::string chunk = buffer_.substr(0, n);
        buffer_.erase(0, n);
        return chunk;
    }
    // One read of up to 4096 bytes. After EINTR nothing changes and next simply tries again. Any
    // other error ends the input and marks it failed, keeping what was already buffered for the
    // last reads.
    void fill() {
        char buf[4096];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) buffer_.append(buf, static_cast<std::size_t>(n));
        else if (n == 0) eof_ = true;
        else if (errno != EINTR) eof_ = failed_ = true;
    }
    int fd_;
    bool lines_;
    std::size_t size_;
    std::string buffer_;
    bool eof_ = false;
    bool failed_ = false;
};

// The options of nmea. readSize defaults to kGpsReadBytes, and marker, when set, always holds
// exactly three texts.
struct NmeaOptions {
    bool lines = false;
    int readSize = kGpsReadBytes;
    std::optional<std::string> file;
    std::string dir;  // empty: the program folder
    bool log = false;
    std::optional<std::vector<std::string>> marker;
};

// "T1|T2|T3": up to three texts; the ones left out are empty.
std::vector<std::string> markerTexts(const std::string& token) {
    // Splits on every '|': 'a|b' gives 'a', 'b' and '', an empty token gives three empty texts,
    // and 'a|b|c|d' is a usage error. Each text is converted from UTF-8 to program text.
    std::vector<std::string> texts;
    std::size_t at = 0;
    for (;;) {
        const std::size_t bar = token.find('|', at);
        texts.push_back(fromUtf8(token.substr(at, bar == std::string::npos ? std::string::npos : bar - at)));
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    if (texts.size() > 3) throw UsageError("too many texts in '" + token + "' (expected at most \"T1|T2|T3\")");
    texts.resize(3);
    return texts;
}

// i is advanced past the value by reference, so the caller's loop goes on with the word after it.
// A missing value is reported before wholeArg checks the range.
int intArg(const std::vector<std::string>& args, std::size_t& i, const std::string& what, int lo, int hi) {
    if (i + 1 >= args.size()) throw UsageError("'" + args[i] + "' needs a value (" + what + ")");
    return wholeArg(args[++i], what, lo, hi);
}

NmeaOptions parseNmea(const std::vector<std::string>& args) {
    NmeaOptions o;
    bool sized = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Options may come anywhere among the words, before or after FILE.
        if (a == "--lines") {
            o.lines = true;
        } else if (a == "--read-size") {
            o.readSize = intArg(args, i, "a read size", 1, kGpsReadBytes);
            sized = true;
        } else if (a == "--dir") {
            // An empty folder is refused in the same way as a missing one.
            if (i + 1 >= args.size() || args[i + 1].empty()) throw UsageError("'--dir' needs a value (a folder)");
            o.dir = args[++i];
        } else if (a == "--log") {
            o.log = true;
        } else if (a == "--mark") {
            if (i + 1 >= args.size()) throw UsageError("'--mark' needs a value (\"T1|T2|T3\")");
            o.marker = markerTexts(args[++i]);
        } else if (a.size() > 1 && a[0] == '-') {
            throw UsageError("unknown option '" + a +
                             "' (expected --lines, --read-size N, --dir DIR, --log or --mark \"T1|T2|T3\")");
        } else if (o.file) {
            throw UsageError("unexpected argument '" + a + "' (one FILE at most)");
        } else {
            o.file = a;
        }
    }
    // The exclusion is checked after the loop, so it holds whichever of the two options comes
    // first.
    if (o.lines && sized) throw UsageError("'--lines' and '--read-size' exclude each other");
    return o;
}

int runNmea(const std::vector<std::string>& args) {
    const NmeaOptions o = parseNmea(args);
    int fd = 0;
    // No FILE and '-' both keep descriptor 0, standard input.
    if (o.file && *o.file != "-") {
        fd = open(o.file->c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::cerr << "zentrav-cli nmea: cannot read '" << *o.file << "': " << std::strerror(errno) << "\n";
            return kExitFailure;
        }
    }
    ReadSource source(fd, o.lines, o.readSize);
    ManualTimers timers;
    FeedPortWaiter feed;
    RecordingMessages messages;
    NoCursors cursors;
    // The receiver gets its timers, port, messages and cursors from these objects, and the folder
    // of its tables from --dir.
    TGps gps(GpsPlatform{timers, feed, messages, cursors, o.dir});
    // Logging is switched on before the first tick, so every tick can append a record.
    if (o.log) gps.Log(true);
    // One tick a read: the reception timer's action, run by hand instead of every 1500 ms. A read
    // longer than the tick takes (1024 bytes) leaves its rest for the next tick.
    while (std::optional<std::string> chunk = source.next()) {
        // Each read is pushed to the port, and LeeNMEA runs until the port is drained, printing
        // one JSON line per run. A 3000-byte line read with --lines therefore gives three ticks
        // and three lines.
        feed.push(std::move(*chunk));
        while (!feed.empty()) {
            gps.LeeNMEA();
            std::fputs((receiverJson(gps) + "\n").c_str(), stdout);
        }
        // Flushed after each read, so a consumer of a live stream sees each tick's line at once.
        std::fflush(stdout);
    }
    // The marker goes in after the last tick, with the receiver as the whole input left it.
    if (o.marker) gps.AddMarker((*o.marker)[0], (*o.marker)[1], (*o.marker)[2]);
    // The tables are closed before the input's descriptor; descriptor 0 is never closed here.
    closeAllTables();
    if (fd != 0) close(fd);
    // A failed read still lets every earlier tick run and be printed; only the message and the
    // status report the failure.
    if (source.failed()) {
        std::cerr << "zentrav-cli nmea: read failed: " << std::strerror(errno) << "\n";
        return kExitFailure;
    }
    return kExitOk;
}

// ---- gps-sim -------------------------------------------------------------------------------

volatile sig_atomic_t g_stop = 0;
// The handler only sets the flag, which sig_atomic_t allows from a signal. The pacing sleeps look
// at the flag at least every 50 ms.
extern "C" void onStopSignal(int) { g_stop = 1; }

struct SimOptions {
    int baud = kGpsBaud;
    bool loop = false;
    std::optional<std::string> link;
    std::optional<std::string> file;
};

// The options of gps-sim, parsed like those of nmea. The baud rate must lie between 50 and
// 4000000.
SimOptions parseSim(const std::vector<std::string>& args) {
    SimOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--baud") {
            o.baud = intArg(args, i, "a baud rate", 50, 4000000);
        } else if (a == "--loop") {
            o.loop = true;
        } else if (a == "--link") {
            if (i + 1 >= args.size()) throw UsageError("'--link' needs a value (a path for the link)");
            o.link = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            throw UsageError("unknown option '" + a + "' (expected --baud N, --loop or --link PATH)");
        } else if (o.file) {
            throw UsageError("unexpected argument '" + a + "' (one FILE at most)");
        } else {
            o.file = a;
        }
    }
    return o;
}

// ddmm.mmmm / dddmm.mmmm and the hemisphere letter of an angle.
std::string nmeaAngle(double deg, int degreeDigits, char positive, char negative) {
    // The sign becomes the hemisphere letter, and the minutes are rounded to four decimals.
    // 40.4168 with two degree digits gives '4025.0080,N'; -3.7038 with three gives '00342.2280,W'.
    const double a = std::fabs(deg);
    int whole = static_cast<int>(a);
    double minutes = std::round((a - whole) * 60 * 10000) / 10000;
    // A rounding up to 60 carries into the degrees: 10.99999999 rounds to 60.0000 minutes and is
    // written '1100.0000'.
    if (minutes >= 60) {
        minutes -= 60;
        ++whole;
    }
    char buf[32];
    // %0*d pads the degrees to 2 or 3 digits, and %07.4f pads the minutes to two whole digits, as
    // in '05.5000'.
    std::snprintf(buf, sizeof buf, "%0*d%07.4f,%c", degreeDigits, whole, minutes, deg < 0 ? negative : positive);
    return buf;
}

// A receiver walking north-east at 12 knots from a point near Madrid: one GGA and one RMC a
// second, stamped with the current UTC time.
std::string simulatedFix(long second, std::time_t now) {
    constexpr double kKnots = 12.0;
    constexpr double kCourseDeg = 45.0;
    constexpr double kMetresPerKnotSecond = 1852.0 / 3600.0;
    constexpr double kMetresPerDegree = 111320.0;
    // 12 knots is about 6.173 m a second. On the 45-degree course, each second adds about 4.365 m
    // north and as much east.
    const double metres = kKnots * kMetresPerKnotSecond * static_cast<double>(second);
    const double north = metres * std::cos(kCourseDeg * M_PI / 180);
    const double east = metres * std::sin(kCourseDeg * M_PI / 180);
    const double lat = 40.4168 + north / kMetresPerDegree;
    // A degree of longitude shrinks with the cosine of the latitude, to about 84770 m here instead
    // of 111320 m.
    const double lon = -3.7038 + east / (kMetresPerDegree * std::cos(lat * M_PI / 180));
    std::tm utc{};
    // gmtime_r fills the caller's struct rather than a shared one. The time is written hhmmss and
    // the date ddmmyy.
    gmtime_r(&now, &utc);
    char time[16], date[16];
    std::strftime(time, sizeof time, "%H%M%S", &utc);
    std::strftime(date, sizeof date, "%d%m%y", &utc);
    const std::string pos = nmeaAngle(lat, 2, 'N', 'S') + "," + nmeaAngle(lon, 3, 'E', 'W');
    // The other fields are fixed. GGA has fix quality 1, 8 satellites, HDOP 0.9, altitude 667.0 m
    // and geoid separation 51.2 m; RMC has status A, 12.0 knots and course 45.0, matching the
    // motion computed above.
    return nmeaSentence("GPGGA," + std::string(time) + "," + pos + ",1,08,0.9,667.0,M,51.2,M,,") +
           nmeaSentence("GPRMC," + std::string(time) + ",A," + pos + ",012.0,045.0," + date + ",,");
}

class SimLine {
public:
    // The baud rate only paces the writes; no speed is set on the terminal itself.
    explicit SimLine(int baud) : baud_(baud) {}
    ~SimLine() {
        if (slave_ >= 0) close(slave_);
        if (master_ >= 0) close(master_);
    }
    bool open() {
        // O_NOCTTY keeps the pseudo-terminal from becoming the simulator's controlling terminal.
        // grantpt and unlockpt must succeed before the device side can be opened.
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
        char name[256];
        if (ptsname_r(master_, name, sizeof name) != 0) return false;
        path_ = name;
        termios raw{};
        tcgetattr(master_, &raw);
        // Raw mode is set on both sides, so bytes and line ends pass unchanged and nothing is
        // echoed back.
        cfmakeraw(&raw);
        tcsetattr(master_, TCSANOW, &raw);
        // The simulator keeps the line itself open, so that a reader may come and go: while none
        // reads, sentences that do not fit the line's buffer are dropped, as a receiver's would be.
        slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0) return false;
        tcsetattr(slave_, TCSANOW, &raw);
        // With a non-blocking master, a write to a full line returns EAGAIN, which send passes
        // over, instead of stopping the simulator.
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        // Pacing starts from the moment the line opens.
        next_ = std::chrono::steady_clock::now();
        return true;
    }
    const std::string& path() const { return path_; }
    // Sends the bytes as a line at the baud rate would carry them (ten bits a byte), in slices of
    // about 10 ms. False when interrupted.
    bool send(const std::string& bytes) {
        // Ten bits a byte, sent in slices of about 10 ms. At 4800 baud a slice is 4800/10/100 = 4
        // bytes, each slice due 8333 µs after the last. At 50 baud the slice would be 0, so it is
        // raised to 1 byte every 200 ms.
        const std::size_t slice = std::max<std::size_t>(1, static_cast<std::size_t>(baud_ / 10 / 100));
        for (std::size_t at = 0; at < bytes.size(); at += slice) {
            const std::string part = bytes.substr(at, slice);
            // A refused or partial write is not retried, so bytes that do not fit are dropped.
            // Only errors other than EAGAIN and EINTR end the send.
            if (::write(master_, part.data(), part.size()) < 0 && errno != EAGAIN && errno != EINTR) return false;
            // The deadline advances from the previous deadline, not from the clock, so time spent
            // writing does not add up over the slices.
            next_ += std::chrono::microseconds(static_cast<long long>(part.size()) * 10 * 1000000 / baud_);
            if (!sleepUntil(next_)) return false;
        }
        return true;
    }
    // The schedule never moves back: when sending already ran past t, there is no wait.
    bool idleUntil(std::chrono::steady_clock::time_point t) {
        if (t > next_) next_ = t;
        return sleepUntil(next_);
    }
    // The scheduled time, not the clock's.
    std::chrono::steady_clock::time_point now() const { return next_; }

private:
    static bool sleepUntil(std::chrono::steady_clock::time_point t) {
        // Sleeps in steps of at most 50 ms, so a stop signal ends the wait soon after it arrives.
        // The result is false once stopped.
        while (!g_stop && std::chrono::steady_clock::now() < t)
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                t - std::chrono::steady_clock::now(), std::chrono::milliseconds(50)));
        return !g_stop;
    }
    int baud_;
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::chrono::steady_clock::time_point next_;
};

// PATH becomes a symbolic link to the device. An existing symbolic link is replaced; any other file
// is left alone and refused.
bool makeLink(const std::string& link, const std::string& target) {
    struct stat st {};
    // lstat looks at the link itself, not at its target. A missing PATH is accepted, while an
    // existing file or folder that is not a symbolic link is refused.
    if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        std::cerr << "zentrav-cli gps-sim: '" << link << "' exists and is not a symbolic link\n";
        return false;
    }
    // The link is made under a temporary name carrying the process id and then renamed onto PATH.
    // An existing link is thus replaced in one step, and PATH never goes missing in between.
    const std::string temporary = link + ".zentrav-" + std::to_string(getpid());
    if (symlink(target.c_str(), temporary.c_str()) != 0 || rename(temporary.c_str(), link.c_str()) != 0) {
        std::cerr << "zentrav-cli gps-sim: cannot make the link '" << link << "': " << std::strerror(errno) << "\n";
        // After a failure the temporary name is removed, whichever of the two steps failed.
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

void removeLink(const std::string& link, const std::string& target) {
    char buf[4096];
    // readlink does not end its text with a zero byte, so n bounds it. The link is removed only
    // while it still points to this device, so a link pointed elsewhere since then stays.
    const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    if (n > 0 && std::string(buf, static_cast<std::size_t>(n)) == target) unlink(link.c_str());
}

std::optional<std::string> readWholeFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    // Reads of 64 KiB are joined. The result is nothing when the file cannot be opened or a read
    // fails.
    ReadSource source(fd, false, 1 << 16);
    while (std::optional<std::string> chunk = source.next()) text += *chunk;
    close(fd);
    if (source.failed()) return std::nullopt;
    return text;
}

int runSim(const std::vector<std::string>& args) {
    const SimOptions o = parseSim(args);
    std::string text;
    if (o.file) {
        // The file is read whole before the line opens, so an unreadable file ends the command
        // before any device or link exists.
        std::optional<std::string> read = readWholeFile(*o.file);
        if (!read) {
            std::cerr << "zentrav-cli gps-sim: cannot read '" << *o.file << "': " << std::strerror(errno) << "\n";
            return kExitFailure;
        }
        text = std::move(*read);
    }
    // Interrupt, termination and hang-up only set the stop flag, so the loops below end and the
    // link is removed. SIGPIPE is ignored.
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    SimLine line(o.baud);
    if (!line.open()) {
        std::cerr << "zentrav-cli gps-sim: no pseudo-terminal: " << std::strerror(errno) << "\n";
        return kExitFailure;
    }
    if (o.link && !makeLink(*o.link, line.path())) return kExitFailure;
    // std::endl flushes, so a script reading standard output gets the path before the first
    // sentence.
    std::cout << line.path() << std::endl;

    if (o.file) {
        // With --loop the file is sent again until a stop. An empty file is sent only once, since
        // repeating it would spin without ever sleeping.
        do {
            // Line by line, each with its line feed; a last line without one is sent as it is.
            for (std::size_t at = 0; at < text.size() && !g_stop;) {
                std::size_t nl = text.find('\n', at);
                nl = nl == std::string::npos ? text.size() : nl + 1;
                if (!line.send(text.substr(at, nl - at))) break;
                at = nl;
            }
        } while (o.loop && !g_stop && !text.empty());
        // After the last line the device stays open, idling a second at a time until a signal.
        if (!g_stop) std::cerr << "zentrav-cli gps-sim: end of '" << *o.file << "'; the line stays open until interrupted\n";
        while (!g_stop) line.idleUntil(line.now() + std::chrono::seconds(1));
    } else {
        // Each fix starts on a whole second counted from start: second 0 at start, second 1 one
        // second later, however long sending took. The UTC stamp comes from the wall clock.
        const auto start = line.now();
        for (long second = 0; !g_stop; ++second) {
            if (!line.send(simulatedFix(second, std::time(nullptr)))) break;
            line.idleUntil(start + std::chrono::seconds(second + 1));
        }
    }
    // Reached after a stop signal or a failed send.
    if (o.link) removeLink(*o.link, line.path());
    return kExitOk;
}

}  // namespace

void addGpsCommands(std::vector<Command>& table) {
    table.push_back(
        {"nmea", "[--lines | --read-size N] [--dir DIR] [--log] [--mark \"T1|T2|T3\"] [FILE]",
         "feed NMEA text to a receiver and print its members after each tick",
         "Reads FILE (or standard input) as the receiver's port would deliver it, one read per\n"
         "reception tick: with --lines each line, with its line end, is one read; otherwise reads of\n"
         "N bytes (1 to 1024, default 1024). A line longer than 1024 bytes takes several ticks.\n"
         "After each tick one JSON object on one line holds every member of the receiver (aNMEA,\n"
         "cNMEA, cTime, cDate, cLat, cNS, cLong, cEW, nLat, nLong, cLoc, cFix, cSats, cAlt, cSpeed,\n"
         "CMsgErr, nRetry, lGps, lLog); null stands for a member with no value.\n"
         "--log switches position logging on before the first tick: while a fix is held, each tick\n"
         "that read something appends a record to gps.dbf. --mark adds a marker with up to three\n"
         "texts to marker.dbf after the last tick. The tables are in DIR (default: the program\n"
         "folder, or ZENTRAV_DIR), created when missing and otherwise extended.\n"
         "Exit status 1 when the input cannot be read or a table cannot be written.",
         runNmea});
    table.push_back(
        {"gps-sim", "[--baud N] [--loop] [--link PATH] [FILE]", "a simulated GPS receiver on a pseudo-terminal",
         "Opens a pseudo-terminal and prints its device path (PATH, when given, becomes a symbolic\n"
         "link to it). With FILE, writes its lines paced as a receiver at N baud would (default\n"
         "4800), again and again with --loop, then keeps the line open and silent; without FILE,\n"
         "sends a fix moving north-east at 12 knots once a second (GGA and RMC). Ctrl-C ends it.\n"
         "Watch it with the program: ZENTRAV_COM4=<path> zentrav, then GPS, COM4, CONECTAR.",
         runSim});
}

}  // namespace zentrav::cli
