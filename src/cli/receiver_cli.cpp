// SPDX-License-Identifier: GPL-3.0-or-later
// What the receiver's commands share.
#include "cli/receiver_cli.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <iostream>

#include "gps/framer.h"
#include "gps/tgps.h"

namespace zentrav::cli {

namespace {

// Holds the pieces the receiver commands share. `receiverJson` and the `json` overloads render the
// receiver and its `Sky` as one JSON line, with null for missing or non-finite values.
// `ReadSource` keeps one buffered chunk of the descriptor and an index into it. Its `next` either
// gathers fixed-size blocks across chunks or builds lines capped at kSentenceBytes of content,
// counting what it drops. `reportLogFailure` prints a log failure on one line, and `stopOnSignals`
// makes the stop signals set `g_stop` for the commands' loops.
constexpr int kDegreeDecimals = 9;

// Absent values and non-finite doubles (NaN, infinities) become null because JSON has no number
// for them; a finite double uses its shortest text.
std::string json(const std::optional<std::string>& v) { return v ? jsonString(*v) : "null"; }
std::string json(double v) { return std::isfinite(v) ? shortestText(v) : "null"; }
std::string json(bool v) { return v ? "true" : "false"; }
std::string json(const std::optional<double>& v) { return v ? json(*v) : "null"; }
std::string json(const std::optional<int>& v) { return v ? std::to_string(*v) : "null"; }

// {"mode":3,"pdop":1.6,"hdop":0.9,"vdop":1.3,"course":84.4,"errors":{"lat":0.023,"lon":0.02,"alt":0.031},
//  "satellites":[{"gnss":"GPS","svid":7,"prn":7,"el":46,"az":259,"snr":36,"used":true},...]}
// Numbers are the values as decoded in their shortest text; what the receiver has not sent is
// null (the errors before a GST, the satellites before a whole GSV cycle).
std::string json(const Sky& sky) {
    // `mode` is always a number. `errors` stays null until a GST has been decoded. `satellites`
    // stays null until `satellitesSent`, and after that an empty list prints as [].
    std::string out = "{\"mode\":" + std::to_string(sky.mode);
    out += ",\"pdop\":" + json(sky.pdop);
    out += ",\"hdop\":" + json(sky.hdop);
    out += ",\"vdop\":" + json(sky.vdop);
    out += ",\"course\":" + json(sky.course);
    out += ",\"errors\":";
    if (sky.errors)
        out += "{\"lat\":" + json(sky.errors->lat) + ",\"lon\":" + json(sky.errors->lon) +
               ",\"alt\":" + json(sky.errors->alt) + "}";
    else
        out += "null";
    out += ",\"satellites\":";
    if (!sky.satellitesSent) return out + "null}";
    out += "[";
    for (std::size_t k = 0; k < sky.satellites.size(); ++k) {
        const Satellite& s = sky.satellites[k];
        out += k ? ",{" : "{";
        out += "\"gnss\":" + jsonString(gnssName(s.gnss));
        out += ",\"svid\":" + std::to_string(s.svid);
        out += ",\"prn\":" + std::to_string(s.prn);
        out += ",\"el\":" + json(s.elevation);
        out += ",\"az\":" + json(s.azimuth);
        out += ",\"snr\":" + json(s.snr);
        out += ",\"used\":" + json(s.used) + "}";
    }
    return out + "]}";
}

}  // namespace

// `cFix` and `CMsgErr` go through `jsonString` directly and so are never null. `nRetry` is
// converted to double so it takes the same shortest-text path as the other numbers.
std::string receiverJson(const TGps& g) {
    std::string out = "{\"aNMEA\":[";
    for (std::size_t k = 0; k < g.aNMEA.size(); ++k) out += (k ? "," : "") + json(g.aNMEA[k]);
    out += "],\"cNMEA\":" + json(g.cNMEA);
    out += ",\"cTime\":" + json(g.cTime);
    out += ",\"cDate\":" + json(g.cDate);
    out += ",\"cLat\":" + json(g.cLat);
    out += ",\"cNS\":" + json(g.cNS);
    out += ",\"cLong\":" + json(g.cLong);
    out += ",\"cEW\":" + json(g.cEW);
    // Degrees to nine decimals, as every command prints them (less than a millimetre).
    out += ",\"nLat\":" + (std::isfinite(g.nLat) ? decimalText(g.nLat, kDegreeDecimals) : std::string("null"));
    out += ",\"nLong\":" + (std::isfinite(g.nLong) ? decimalText(g.nLong, kDegreeDecimals) : std::string("null"));
    out += ",\"cLoc\":" + json(g.cLoc);
    out += ",\"cFix\":" + jsonString(g.cFix);
    out += ",\"cSats\":" + json(g.cSats);
    out += ",\"cAlt\":" + json(g.cAlt);
    out += ",\"cSpeed\":" + json(g.cSpeed);
    out += ",\"CMsgErr\":" + jsonString(g.CMsgErr);
    out += ",\"nRetry\":" + json(static_cast<double>(g.nRetry));
    out += ",\"lGps\":" + json(g.lGps);
    out += ",\"lLog\":" + json(g.lLog);
    out += ",\"sky\":" + json(g.sky());
    return out + "}";
}

namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

}  // namespace

// Reads up to kChunkBytes into `chunk_` and shrinks it to the count read, so `chunk_.size()` is
// always the number of bytes available. An interrupted read (EINTR) is retried. A return of 0
// means end of input and a negative one is a failure. Both set `eof_`, so callers never read the
// descriptor again.
bool ReadSource::fill() {
    chunk_.resize(kChunkBytes);
    at_ = 0;
    for (;;) {
        const ssize_t n = ::read(fd_, chunk_.data(), chunk_.size());
        if (n > 0) {
            chunk_.resize(static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        chunk_.clear();
        eof_ = true;
        failed_ = n < 0;
        return false;
    }
}

// A block is cut only by `size_` or the end of input, not by a short read. With `size_` 1024 and a
// pipe delivering 300 bytes at a time, four reads are gathered and 176 bytes stay in `chunk_` for
// the next block. Only the last block can be shorter, and an empty one means the end.
std::optional<std::string> ReadSource::nextBlock() {
    std::string block;
    while (block.size() < size_) {
        if (at_ == chunk_.size() && (eof_ || !fill())) break;
        const std::size_t take = std::min(size_ - block.size(), chunk_.size() - at_);
        block.append(chunk_, at_, take);
        at_ += take;
    }
    if (block.empty()) return std::nullopt;
    return block;
}

std::optional<std::string> ReadSource::next() {
    if (!lines_) return nextBlock();
    for (;;) {
        if (at_ == chunk_.size() && (eof_ || !fill())) {
            // The last line, without its line end.
            if (line_.empty()) return std::nullopt;
            skipping_ = false;
            return std::exchange(line_, std::string());
        }
        const std::size_t nl = chunk_.find('\n', at_);
        const std::size_t end = nl == std::string::npos ? chunk_.size() : nl + 1;
        const std::size_t length = end - at_;
        // The line end always goes with the line; of the rest, one sentence's worth.
        const std::size_t content = length - (nl == std::string::npos ? 0 : 1);
        const std::size_t room = kSentenceBytes - std::min(kSentenceBytes, line_.size());
        const std::size_t kept = skipping_ ? 0 : std::min(content, room);
        line_.append(chunk_, at_, kept);
        if (kept < content) {
            if (!skipping_) ++longLines_;
            skipping_ = true;
            skipped_ += content - kept;
        }
        at_ = end;
        if (nl == std::string::npos) continue;
        // The line end is added even to a cut line, so the receiver still sees where the sentence
        // stops.
        line_ += '\n';
        skipping_ = false;
        return std::exchange(line_, std::string());
    }
}

// Line ends inside the failure text become ": " so the report stays on one line. `std::endl`
// flushes it at once.
bool reportLogFailure(TGps& gps, const std::string& who) {
    const std::optional<LogFailure> failure = gps.takeLogFailure();
    if (!failure) return false;
    std::string line;
    for (const char c : logFailureText(*failure)) line += c == '\n' ? std::string(": ") : std::string(1, c);
    std::cerr << who << ": " << toUtf8(line) << std::endl;
    return true;
}

// Declared volatile sig_atomic_t so the handler's store is a value the main loop may read.
volatile sig_atomic_t g_stop = 0;

namespace {
extern "C" void onStopSignal(int) { g_stop = 1; }
}  // namespace


// SIGINT, SIGTERM and SIGHUP set `g_stop` instead of ending the process, so the loops can close
// their tables. SIGPIPE is ignored, so writing to a closed pipe returns an error instead of
// killing the process.
void stopOnSignals() {
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

void addGpsCommands(std::vector<Command>& table) {
    addNmeaCommand(table);
    addWatchCommand(table);
    addGpsSimCommand(table);
}

}  // namespace zentrav::cli
