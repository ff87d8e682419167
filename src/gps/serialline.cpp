// SPDX-License-Identifier: GPL-3.0-or-later
#include "gps/serialline.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>

#include "gps/sentences.h"
#include "gps/source.h"

namespace zentrav {

namespace {

// NMEA text is printable ASCII with CR LF line ends; anything else comes from a wrong speed (or
// a line so noisy that no speed helps).
bool impossible(unsigned char c) { return (c < 0x20 && c != '\r' && c != '\n') || c > 0x7e; }

}  // namespace

SerialLine::SerialLine(std::string device, int fixedBaud, int firstBaud)
    : device_(std::move(device)), fixed_(fixedBaud != 0), baud_(fixedBaud ? fixedBaud : firstBaud) {}

SerialLine::~SerialLine() { close(); }

bool SerialLine::open(ComFailure* failure) {
    close();
    fd_ = openComDevice(device_, baud_, 0, 8, 0, failure);
    if (fd_ < 0) return false;
    // Bytes that waited in the line came at whatever speed it had before: of no use.
    tcflush(fd_, TCIFLUSH);
    heard_ = false;
    garbage_ = false;
    wrongSpeeds_ = 0;
    if (fixed_) judging_ = false;
    else startJudging();
    return true;
}

void SerialLine::close() {
    if (fd_ >= 0) COMCLOSE(fd_);
    fd_ = -1;
}

void SerialLine::startJudging() {
    judging_ = true;
    framer_.reset();
    bytesHere_ = 0;
    impossibleHere_ = 0;
    held_.clear();
    since_ = Clock::now();
}

void SerialLine::nextSpeed() {
    if (fixed_) return;
    std::size_t next = 0;
    const std::size_t count = std::size(kHuntBauds);
    for (std::size_t i = 0; i < count; ++i)
        if (kHuntBauds[i] == baud_) next = (i + 1) % count;
    baud_ = kHuntBauds[next];
    if (!judging_) {
        // The speed was known and the line stopped making sentences: find it again.
        garbage_ = true;
        wrongSpeeds_ = 0;
    }
    ++wrongSpeeds_;
    startJudging();
    if (fd_ < 0) return;
    // What came at the old speed is of no use at the new one.
    if (SETCOMM(fd_, baud_, 0, 8, 0)) tcflush(fd_, TCIFLUSH);
}

bool SerialLine::read(std::string& into, std::size_t max) {
    if (fd_ < 0) return false;
    char buf[4096];
    std::size_t taken = 0;
    while (taken < max) {
        const ssize_t n = ::read(fd_, buf, std::min(sizeof buf, max - taken));
        if (n > 0) {
            taken += static_cast<std::size_t>(n);
            heard_ = true;
            const std::string_view bytes(buf, static_cast<std::size_t>(n));
            if (judging_) judge(bytes, into);
            else into.append(bytes);
            if (static_cast<std::size_t>(n) < sizeof buf) break;  // the line is empty for now
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        close();  // hung up (a read of nothing on a line in raw mode) or failed
        return false;
    }
    // Silence at this speed, on a line that spoke at another: the port is faster than the
    // receiver, whose every frame is then a framing error.
    if (judging_ && garbage_ && bytesHere_ == 0 && Clock::now() - since_ > std::chrono::milliseconds(kSilenceMs))
        nextSpeed();
    return true;
}

void SerialLine::judge(std::string_view bytes, std::string& into) {
    bool passed = false;
    framer_.push(bytes, [&](const NmeaPiece& piece) {
        if (piece.checksumOk && looksLikeSentence(piece.text)) passed = true;
    });
    if (passed) {
        // This is the speed: what was held back of the sentence under way goes on with it.
        judging_ = false;
        garbage_ = false;
        into += held_;
        into.append(bytes);
        held_.clear();
        return;
    }
    bytesHere_ += bytes.size();
    impossibleHere_ += static_cast<int>(std::count_if(bytes.begin(), bytes.end(), [](char c) {
        return impossible(static_cast<unsigned char>(c));
    }));
    if (impossibleHere_ >= kImpossibleBytes || bytesHere_ >= kJudgeBytes) {
        garbage_ = true;
        nextSpeed();
        return;
    }
    // Only the sentence under way can still pass: keep it from its "$".
    const std::size_t dollar = bytes.rfind('$');
    if (dollar != std::string_view::npos) held_.assign(bytes.substr(dollar));
    else if (!held_.empty()) held_.append(bytes);
    if (held_.size() > kSentenceBytes) held_.clear();
}

}  // namespace zentrav
