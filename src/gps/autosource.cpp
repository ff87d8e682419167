// SPDX-License-Identifier: GPL-3.0-or-later
#include "gps/autosource.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

#include "core/text.h"
#include "gps/events.h"
#include "gps/lookup.h"
#include "gps/netsource.h"
#include "gps/serialline.h"
#include "platform/config.h"

namespace zentrav {

namespace {

using Clock = EventSet::Clock;

// Sent once per search after the connection is made; askGpsd then waits for the reply line of
// class DEVICES and uses the first path in it.
constexpr const char* kGpsdAsk = "?DEVICES;\n";
// When this many bytes arrive without a newline, the gpsd attempt ends and the serial devices are
// searched instead.
constexpr std::size_t kGpsdLineBytes = 64 * 1024;  // gpsd's longest answer is far shorter
// The device that last gave a sentence and its speed: remember writes them, devices and nextDevice
// read them back so that device is tried first at that speed.
constexpr const char* kSettingsSection = "ports";
constexpr const char* kLastKey = "last";
constexpr const char* kLastSpeedKey = "lastspeed";

// A variable that is unset and one set to an empty text both give the fallback.
std::string envOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// "ttyACM10" after "ttyACM2": names compared with their trailing numbers as numbers.
bool naturalLess(const std::string& a, const std::string& b) {
    // Length of the non-digit stem: for an all-digit name find_last_not_of returns npos, and npos
    // + 1 wraps to 0.
    const std::size_t da = a.find_last_not_of("0123456789") + 1;
    const std::size_t db = b.find_last_not_of("0123456789") + 1;
    // Different stems, or a name without a trailing number, fall back to plain text order, so
    // "ttyS" and "ttyS1" compare as texts.
    if (a.compare(0, da, b, 0, db) != 0 || da == a.size() || db == b.size()) return a < b;
    const std::string na = a.substr(da), nb = b.substr(db);
    // Same stem: a shorter number is smaller ("2" before "10"); numbers of equal length compare
    // digit by digit.
    return na.size() != nb.size() ? na.size() < nb.size() : na < nb;
}

// Names in folder that begin with prefix (an empty prefix takes every entry but . and ..),
// returned as full paths. A folder that cannot be opened gives no names.
std::vector<std::string> entries(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || name.compare(0, prefix.size(), prefix) != 0) continue;
        names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end(), naturalLess);
    // Joined only after sorting, because naturalLess compares the bare names.
    for (std::string& n : names) n = folder + "/" + n;
    return names;
}

// Empty when the path cannot be resolved, which serialCandidates takes as a path to leave out.
std::string realPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Remembers the device found, for the next search: on a thread of its own, since the settings
// file is written whole and flushed to the disk.
void remember(const std::string& device, int baud) {
    // The lambda captures copies of device and baud, because the detached thread may outlive this
    // call.
    std::thread([device, baud] {
        writeSetting(kSettingsSection, kLastKey, device);
        writeSetting(kSettingsSection, kLastSpeedKey, std::to_string(baud));
    }).detach();
}

// A GpsSource that finds its own receiver. Each call to read advances a state machine held in
// step_ as far as it can without blocking, and arms events_ to be woken again. AskGpsd looks up,
// connects to and asks gpsd. When that fails or its time runs out, TryDevice probes the serial
// candidates one at a time. Gpsd or Device then passes data on. Any loss leads to Resting, and
// after kReconnectMs to a new search from gpsd.
class AutoSource : public GpsSource {
public:
    AutoSource() : GpsSource(automaticName()) {
        // The text after the last colon is the service. A text without a colon is all host, with
        // service 2947.
        const std::string gpsd = envOr("ZENTRAV_GPSD", "localhost:2947");
        const std::size_t colon = gpsd.rfind(':');
        gpsdHost_ = colon == std::string::npos ? gpsd : gpsd.substr(0, colon);
        gpsdService_ = colon == std::string::npos ? "2947" : gpsd.substr(colon + 1);
        root_ = envOr("ZENTRAV_DEVICES", "/dev");
        while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
        // The search starts at construction, so the first read already finds a lookup under way.
        search();
    }
    ~AutoSource() override { close(); }

    // -1 once closed, so a caller has no descriptor to wait on.
    int descriptor() const override { return closed_ ? -1 : events_.descriptor(); }

    // The steps are tested in this order so that a finished step hands over within the same call:
    // a failed gpsd attempt reaches TryDevice and a first device read. Returns false only when
    // gpsd or a device has just been lost.
    bool read(std::string& into) override {
        if (closed_) return false;
        events_.clearWake();
        if (step_ == Step::AskGpsd) askGpsd();
        if (step_ == Step::TryDevice) tryDevice(into);
        if (step_ == Step::Resting && Clock::now() >= retryAt_) search();
        if (step_ == Step::Gpsd) return readGpsd(into);
        if (step_ == Step::Device) return readDevice(into);
        return true;
    }

    // The source reconnects by itself, so this only reports whether it is still open.
    bool reopen() override { return !closed_; }

    // The destructor calls this too. Both drops test what they hold, so a second close finds
    // nothing left.
    void close() override {
        dropGpsd();
        dropDevice();
        closed_ = true;
    }

    int baud() const override { return line_ ? line_->baud() : 0; }
    bool huntsSpeed() const override { return step_ == Step::Device && line_ && !line_->judging(); }
    void nextSpeed() override {
        if (line_) line_->nextSpeed();
    }

    SourcePhase phase() const override {
        switch (step_) {
        case Step::AskGpsd: return {SourcePhase::Kind::Searching, "gpsd"};
        case Step::TryDevice:
            // The speed is shown only while the line is still judging and has received garbage.
            if (line_ && line_->judging() && line_->garbage())
                return {SourcePhase::Kind::Searching, device_ + " " + std::to_string(line_->baud()) + " bd"};
            return {SourcePhase::Kind::Searching, device_};
        case Step::Resting:
            // Once a receiver has been chosen, a rest is shown as reconnecting to it.
            if (!chosen_.empty()) return {SourcePhase::Kind::Reconnecting, chosen_};
            return {SourcePhase::Kind::Searching, busy_.empty() ? fromUtf8("ningún receptor responde")
                                                                : fromUtf8(busy_ + " en uso por otro programa")};
        case Step::Device:
            if (line_ && line_->judging() && line_->garbage()) return {SourcePhase::Kind::Hunting, std::to_string(line_->baud())};
            return {};
        case Step::Gpsd: break;
        }
        return {};
    }

    std::optional<SourceFailure> failure() const override { return failure_; }
    std::string chosen() const override { return chosen_; }

private:
    enum class Step { AskGpsd, TryDevice, Gpsd, Device, Resting };

    static SourceName automaticName() {
        SourceName name;
        name.kind = SourceName::Kind::Automatic;
        name.text = "autom\xc3\xa1tico";
        return name;
    }

    // A search from the start: gpsd first.
    void search() {
        dropGpsd();
        dropDevice();
        busy_.clear();
        step_ = Step::AskGpsd;
        gpsdLine_.clear();
        gpsdAsked_ = false;
        deadline_ = Clock::now() + std::chrono::milliseconds(kGpsdProbeMs);
        lookup_ = std::make_unique<NameLookup>(gpsdHost_, gpsdService_);
        events_.watch(lookup_->descriptor(), true);
        events_.wakeAt(deadline_);
    }

    void askGpsd() {
        // Past the deadline, whatever gpsd stage was reached, the serial devices are tried.
        if (Clock::now() >= deadline_) return devices();
        if (lookup_) {
            if (!lookup_->done()) return;
            const std::vector<Address> found = lookup_->addresses();
            events_.forget(lookup_->descriptor());
            lookup_.reset();
            if (found.empty()) return devices();
            connector_ = std::make_unique<Connector>(events_, found, deadline_);
        }
        if (connector_) {
            const Connector::State state = connector_->step();
            if (state == Connector::State::Pending) return;
            if (state == Connector::State::Failed) return devices();
            // From here the socket belongs to gpsdFd_, which dropGpsd forgets and closes.
            gpsdFd_ = connector_->take();
            connector_.reset();
            events_.watch(gpsdFd_, true);
            events_.wakeAt(deadline_);
        }
        // askGpsd runs again on each wake until the answer is complete, so the request must not be
        // repeated.
        if (!gpsdAsked_) {
            gpsdAsked_ = true;
            const std::size_t length = std::strlen(kGpsdAsk);
            // A short send counts as a failure. MSG_NOSIGNAL turns a closed peer into an error
            // instead of SIGPIPE.
            if (send(gpsdFd_, kGpsdAsk, length, MSG_NOSIGNAL) != static_cast<ssize_t>(length)) return devices();
        }
        // gpsd greets with its version, then answers with the devices it serves.
        char buf[4096];
        // Reads until the socket has nothing more, which waits for the next wake. EINTR retries;
        // end of stream or an error goes to the devices.
        for (;;) {
            const ssize_t n = recv(gpsdFd_, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n <= 0) return devices();
            gpsdLine_.append(buf, static_cast<std::size_t>(n));
            // Complete lines are taken off gpsdLine_, and an unfinished tail stays for the next
            // read. Lines of another class, such as the version greeting, are skipped.
            for (std::size_t nl; (nl = gpsdLine_.find('\n')) != std::string::npos;) {
                const std::string line = gpsdLine_.substr(0, nl);
                gpsdLine_.erase(0, nl + 1);
                if (line.find("\"class\":\"DEVICES\"") == std::string::npos) continue;
                const std::vector<std::string> paths = gpsdDevicePaths(line);
                // A DEVICES reply without any path means gpsd serves no receiver.
                if (paths.empty()) return devices();
                return useGpsd(paths.front());
            }
            // Checked after the line loop, so only an unterminated remainder counts toward the
            // limit.
            if (gpsdLine_.size() > kGpsdLineBytes) return devices();
        }
    }

    void useGpsd(const std::string& device) {
        const std::size_t length = std::strlen(kGpsdWatchNmea);
        if (send(gpsdFd_, kGpsdWatchNmea, length, MSG_NOSIGNAL) != static_cast<ssize_t>(length)) return devices();
        chosen_ = "gpsd " + device;
        everFound_ = true;
        // A fresh filter, so nothing from an earlier gpsd session carries over.
        filter_ = GpsdFilter();
        events_.noWake();
        step_ = Step::Gpsd;
    }

    bool readGpsd(std::string& into) {
        // When receiveTurn reports the connection over, the socket is dropped and a new search
        // follows after kReconnectMs.
        if (receiveTurn(gpsdFd_, into, &filter_)) return true;
        dropGpsd();
        rest();
        return false;
    }

    // No gpsd with a receiver: the serial devices, one after the other.
    void devices() {
        dropGpsd();
        // The remembered device heads the candidates while it still exists. next_, tried_ and
        // denied_ start again for each search; search already cleared busy_.
        candidates_ = serialCandidates(root_, readSetting(kSettingsSection, kLastKey).value_or(""));
        if (const std::optional<std::string> speed = readSetting(kSettingsSection, kLastSpeedKey))
            lastSpeed_ = std::atoi(speed->c_str());
        next_ = 0;
        tried_ = false;
        denied_.clear();
        nextDevice();
    }

    void nextDevice() {
        dropDevice();
        const std::string last = readSetting(kSettingsSection, kLastKey).value_or("");
        while (next_ < candidates_.size()) {
            const std::string path = candidates_[next_++];
            // Only what the user may open is tried.
            if (access(path.c_str(), R_OK | W_OK) != 0) {
                if (denied_.empty()) denied_ = path;
                continue;
            }
            // The remembered speed is used only on the remembered device, and only when it is one
            // of the hunt speeds.
            const bool known = path == last && std::find(std::begin(kHuntBauds), std::end(kHuntBauds), lastSpeed_) != std::end(kHuntBauds);
            auto line = std::make_unique<SerialLine>(path, 0, known ? lastSpeed_ : kHuntBauds[0]);
            ComFailure why;
            if (!line->open(&why)) {
                // The last device found held by another program is the one reported.
                if (why.step == ComFailure::Step::InUse) busy_ = path;
                continue;
            }
            tried_ = true;
            line_ = std::move(line);
            device_ = path;
            since_ = Clock::now();
            events_.watch(line_->fd(), true);
            // The timed wake lets tryDevice run even when the device sends nothing, so the quiet
            // timeout can end the try.
            events_.wakeIn(std::chrono::milliseconds(kProbeTurnMs));
            step_ = Step::TryDevice;
            return;
        }
        // Nothing left to try. When nothing at all could be tried on the first search, the open has
        // failed, and the user is told why: no device, none the user may open, or all held.
        if (!everFound_ && !tried_ && !failure_) {
            std::string reason;
            if (!denied_.empty()) reason = comFailureReason(denied_, ComFailure{ComFailure::Step::Open, EACCES});
            else if (!busy_.empty()) reason = comFailureReason(busy_, ComFailure{ComFailure::Step::InUse, EBUSY});
            else
                reason = fromUtf8("No se encuentra ningún receptor: ni gpsd en " + gpsdHost_ + ":" + gpsdService_ +
                                  " ni dispositivos en " + root_ + "/serial/by-id, " + root_ + "/ttyACM* o " + root_ +
                                  "/ttyUSB*");
            failure_ = SourceFailure{false, reason};
        }
        rest();
    }

    void tryDevice(std::string& into) {
        std::string bytes;
        const bool open = line_->read(bytes, kReadTurnBytes);
        // The read kept the line open and it no longer judges, which means a sentence passed. The
        // bytes read so far are handed on.
        if (open && !line_->judging()) {
            // A sentence passed: this is the receiver.
            chosen_ = device_;
            everFound_ = true;
            remember(device_, line_->baud());
            events_.noWake();
            step_ = Step::Device;
            into += bytes;
            return;
        }
        // Either case moves to the next candidate: nothing heard within kQuietDeviceMs of opening,
        // or every hunt speed rejected.
        const bool silent = !line_->heardAnything() && Clock::now() - since_ > std::chrono::milliseconds(kQuietDeviceMs);
        const bool noSpeed = line_->wrongSpeeds() >= static_cast<int>(std::size(kHuntBauds));
        if (!open || silent || noSpeed) return nextDevice();
        events_.wakeIn(std::chrono::milliseconds(kProbeTurnMs));
    }

    bool readDevice(std::string& into) {
        // From gpsd on, since gpsd may have taken the receiver back.
        if (line_->read(into, kReadTurnBytes)) return true;
        // Unplugged: looked for again, from gpsd on (it may have taken the receiver back).
        dropDevice();
        rest();
        return false;
    }

    void rest() {
        step_ = Step::Resting;
        // Resting ends when read runs at or after retryAt_ and calls search.
        retryAt_ = Clock::now() + std::chrono::milliseconds(kReconnectMs);
        events_.wakeAt(retryAt_);
    }

    void dropGpsd() {
        connector_.reset();
        if (lookup_) events_.forget(lookup_->descriptor());
        lookup_.reset();
        // Forgotten before it is closed, so events_ never keeps a closed descriptor.
        if (gpsdFd_ >= 0) {
            events_.forget(gpsdFd_);
            ::close(gpsdFd_);
        }
        gpsdFd_ = -1;
    }

    void dropDevice() {
        if (line_ && line_->fd() >= 0) events_.forget(line_->fd());
        line_.reset();
    }

    EventSet events_;
    Step step_ = Step::AskGpsd;
    bool closed_ = false;
    std::string gpsdHost_, gpsdService_, root_;
    Clock::time_point deadline_, retryAt_, since_;
    // gpsd
    std::unique_ptr<NameLookup> lookup_;
    std::unique_ptr<Connector> connector_;
    int gpsdFd_ = -1;
    bool gpsdAsked_ = false;
    std::string gpsdLine_;
    GpsdFilter filter_;
    // the serial devices
    std::vector<std::string> candidates_;
    std::size_t next_ = 0;
    int lastSpeed_ = 0;
    std::unique_ptr<SerialLine> line_;
    std::string device_;
    std::string busy_;    // a device held by another program
    std::string denied_;  // a device the user may not open
    bool tried_ = false;  // a device could be opened in this search
    // what was found
    std::string chosen_;
    bool everFound_ = false;
    std::optional<SourceFailure> failure_;
};

}  // namespace

// Order: the remembered device if it exists, then the by-id links, ttyACM*, ttyUSB*, each sorted
// naturally. Paths that do not resolve are dropped, and paths resolving alike keep only the first
// name, so a by-id link and its ttyACM are tried once.
std::vector<std::string> serialCandidates(const std::string& root, const std::string& last) {
    std::vector<std::string> all;
    struct stat st {};
    if (!last.empty() && stat(last.c_str(), &st) == 0) all.push_back(last);
    for (const auto& [folder, prefix] : {std::pair<std::string, std::string>{root + "/serial/by-id", ""},
                                         {root, "ttyACM"},
                                         {root, "ttyUSB"}}) {
        for (std::string& path : entries(folder, prefix)) all.push_back(std::move(path));
    }
    std::vector<std::string> unique;
    std::set<std::string> seen;
    for (const std::string& path : all) {
        const std::string real = realPath(path);
        if (real.empty() || !seen.insert(real).second) continue;
        unique.push_back(path);
    }
    return unique;
}

std::vector<std::string> gpsdDevicePaths(std::string_view line) {
    std::vector<std::string> paths;
    const std::size_t list = line.find("\"devices\":[");
    if (list == std::string_view::npos) return paths;
    constexpr std::string_view kPath = "\"path\":\"";
    // Each "path" value found after the start of the devices list is read up to the next quote not
    // preceded by a backslash.
    for (std::size_t at = line.find(kPath, list); at != std::string_view::npos; at = line.find(kPath, at)) {
        at += kPath.size();
        std::string path;
        while (at < line.size() && line[at] != '"') {
            // A backslash is dropped and the character after it is kept as it is.
            if (line[at] == '\\' && at + 1 < line.size()) ++at;
            path += line[at++];
        }
        if (!path.empty()) paths.push_back(path);
    }
    return paths;
}

// Construction already starts the search.
std::unique_ptr<GpsSource> openAutomaticSource() { return std::make_unique<AutoSource>(); }

}  // namespace zentrav
