// SPDX-License-Identifier: GPL-3.0-or-later
#include "gps/tgps.h"

#include <time.h>

#include "core/number.h"
#include "gps/gpslog.h"
#include "gps/sentences.h"
#include "serial/comport.h"

namespace zentrav {

namespace {

void assign(std::optional<std::string>& member, std::string_view value) {
    if (member) member->assign(value);
    else member.emplace(value);
}

// The monotonic clock at the resolution of the system's tick (a few milliseconds): the age of a fix
// is shown in whole seconds, and every GGA of a fix is stamped, so the cheaper reading is taken.
// It is the clock steady_clock reads, so the two compare.
std::chrono::steady_clock::time_point coarseNow() {
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) != 0) return std::chrono::steady_clock::now();
    return std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec)));
}

}  // namespace

TGps::TGps(const GpsPlatform& platform) : platform_(platform), logger_(platform.folder) {
    oWnd = &platform_.timers;
    oTimer = platform_.timers.createTimer(kGpsTickMs, [this] { LeeNMEA(); });
    readTimer_ = platform_.timers.createTimer(kComReadTimeoutMs, [this] { endTick(); });
}

TGps::~TGps() { End(); }

bool TGps::AddMarker(std::string_view text1, std::string_view text2, std::string_view text3) {
    LogFailure failure;
    const bool stored = logger_.logMarker(*this, text1, text2, text3, failure);
    // A marker is rare: its table is open only while one is written.
    logger_.closeMarkers();
    if (!stored) {
        logFailure_ = failure;
        return false;
    }
    if (cDate) ++markers_;
    return true;
}

bool TGps::Log(bool on) {
    lLog = on;
    if (on) logStopped_.reset();
    else logger_.closePositions();
    return lLog;
}

bool TGps::Conecta(int port) {
    if (!oTimer) return false;  // ended: no timer would read the source
    // No tick may run on a source that is being replaced, nor after a failed open.
    oTimer->stop();
    readTimer_->stop();
    closeSource();
    port_ = port;
    source_ = openGpsSource(platform_.messages, port);
    if (!source_) {
        nHdlCom = -1;
        link_.openFailed(port);
    } else {
        sourceName_ = source_->name().text;
        nHdlCom = source_->descriptor();
        link_.opened();
        restartStream();
        watch();
        oTimer->start();
    }
    syncLink();
    return lGps;
}

bool TGps::Connect() const { return nHdlCom && *nHdlCom > 0; }

void TGps::Desconecta() {
    platform_.cursors.setCursor(SystemCursor::Wait);
    if (oTimer) oTimer->stop();
    if (readTimer_) readTimer_->stop();
    closeSource();
    link_.disconnected();
    syncLink();
    platform_.cursors.setCursor(SystemCursor::SizeWE);
}

void TGps::End() {
    if (oTimer) {
        oTimer->stop();
        oTimer.reset();
    }
    if (readTimer_) {
        readTimer_->stop();
        readTimer_.reset();
    }
    closeSource();
    logger_.closePositions();
    logger_.closeMarkers();
}

void TGps::closeSource() {
    // The wait goes first: nothing may watch the descriptor once it is closed.
    platform_.waiter.cancel();
    if (!source_) return;
    source_->close();
    source_.reset();
}

void TGps::watch() {
    if (!source_ || !source_->isOpen()) return;
    platform_.waiter.read(source_->descriptor(), kWaitForBytes, kGpsWatchMs, [this](std::string) { readable(); });
}

void TGps::readable() {
    if (!source_ || !source_->isOpen()) return;
    const SourcePhase before = source_->phase();
    const bool decoded = pull();
    if (failedLate()) return;
    watch();
    const SourcePhase after = source_->phase();
    if (decoded || after.kind != before.kind || after.detail != before.detail) notify();
}

// Takes what the source has delivered and decodes it; true when a sentence was decoded. A source
// that went away has closed itself (no wait may be pending on it: callers cancel or have just
// completed theirs), and the next tick opens it again.
bool TGps::pull() {
    buffer_.clear();
    const bool open = source_->read(buffer_);
    const int before = decoded_;
    arrive(buffer_);
    // The buffer holds one turn at most: what a flood made it grow to is given back.
    if (buffer_.capacity() > kReadTurnBytes + kSentenceBytes) std::string().swap(buffer_);
    if (!open) restartStream();
    return decoded_ != before;
}

// A source that turned out not to open after all (a host that does not exist, a connection
// refused): as a failed Conecta, with its box.
bool TGps::failedLate() {
    if (!source_) return false;
    const std::optional<SourceFailure> failure = source_->failure();
    if (!failure) return false;
    if (oTimer) oTimer->stop();
    if (readTimer_) readTimer_->stop();
    closeSource();
    nHdlCom = -1;
    link_.openFailed(port_);
    syncLink();
    notify();
    platform_.messages.info(openFailureText(port_, *failure));
    return true;
}

void TGps::LeeNMEA() {
    if (oTimer) oTimer->stop();
    if (!source_) {
        // No source (a receiver fed by hand, or a stray tick after the end): one read through the
        // waiter, of no descriptor.
        platform_.waiter.cancel();
        platform_.waiter.read(-1, kGpsReadBytes, kComReadTimeoutMs, [this](std::string bytes) {
            arrive(bytes);
            endTick();
        });
        return;
    }
    if (!source_->isOpen() && source_->reopen()) {
        nHdlCom = source_->descriptor();
        restartStream();
        watch();
    }
    // The read lasts its 1000 ms while the bytes go on being decoded as they come; a source that
    // is away ends it at once.
    if (source_->isOpen() && readTimer_) readTimer_->start();
    else endTick();
}

void TGps::endTick() {
    if (readTimer_) readTimer_->stop();
    if (source_ && source_->isOpen()) {
        // What the port holds now belongs to this read, whether or not its wait has seen it.
        platform_.waiter.cancel();
        pull();
        if (failedLate()) return;
        watch();
    }
    closeRead(readText_.text());
    if (oTimer) oTimer->start();
    notify();
}

void TGps::receive(std::string_view text) {
    // A read that nothing came before (no unfinished piece, no bytes since the last tick) and no
    // longer than the Part's read is the whole text of its read: its pieces are taken from it at
    // the close, without gathering a copy first.
    if (!readBytes_ && readText_.text().empty() && !text.empty() && text.size() <= static_cast<std::size_t>(kGpsReadBytes)) {
        readBytes_ = true;
        framer_.push(text, [this](const NmeaPiece& piece) { decodePiece(piece); });
        closeRead(text);
        return;
    }
    arrive(text);
    closeRead(readText_.text());
}

void TGps::arrive(std::string_view bytes) {
    if (bytes.empty()) return;
    readBytes_ = true;
    readText_.add(bytes);
    framer_.push(bytes, [this](const NmeaPiece& piece) { decodePiece(piece); });
}

void TGps::decodePiece(const NmeaPiece& piece) {
    if (!piece.checksumOk) return;
    const SentenceType* type = decodeSentence(piece.text, *this);
    if (!type) {
        // A sentence of a kind not decoded still shows that the line runs at the right speed.
        if (looksLikeSentence(piece.text)) ++readSentences_;
        return;
    }
    ++readSentences_;
    ++decoded_;
    if (type->name == "GGA" || type->name == "RMC") assign(cNMEA, piece.text);
    if (type->name == "GGA" && fixHeld()) {
        lastFix_ = coarseNow();
        ++fixes_;
    }
    link_.sentence();
    syncLink();
}

void TGps::GPGGA(std::string_view piece) {
    if (decodeAs(*sentenceType("GGA"), piece, *this)) {
        link_.sentence();
        syncLink();
    }
}

void TGps::GPRMC(std::string_view piece) {
    if (decodeAs(*sentenceType("RMC"), piece, *this)) {
        link_.sentence();
        syncLink();
    }
}

void TGps::closeRead(std::string_view readText) {
    if (readBytes_) {
        std::string_view pieces[kGpsPieces];
        splitTokens(readText, '$', pieces, kGpsPieces);
        for (int k = 0; k < kGpsPieces; ++k) assign(aNMEA[k], pieces[k]);
    }
    const bool hunts = source_ && source_->isOpen() && source_->huntsSpeed();
    if (link_.readClosed(readSentences_ > 0, readBytes_, hunts)) {
        source_->nextSpeed();
        restartStream();
    }
    // While a fix is held, every read with a sentence logs, whatever it decoded.
    if (readSentences_ > 0 && lLog && fixHeld()) {
        LogFailure failure;
        if (logger_.logPosition(*this, failure)) {
            if (cDate) ++records_;
        } else {
            // The receiver goes on; logging stops until the user switches it on again.
            lLog = false;
            logStopped_ = failure.reason;
            logFailure_ = failure;
        }
    }
    syncLink();
    // The next read begins with the unfinished piece, as the receiver sent it.
    readText_.restart(framer_);
    readBytes_ = false;
    readSentences_ = 0;
    ++readsClosed_;
}

// A new line, or the same at another speed: what was half received is of no use.
void TGps::restartStream() {
    framer_.reset();
    readText_.clear();
}

void TGps::syncLink() {
    lGps = link_.up();
    // The status text is made anew only when the state has changed: every sentence decoded on a
    // live link syncs, and leaves it as it was.
    const LinkState::State state = link_.state();
    if (state != messageState_ || state == LinkState::State::OpenFailed) {
        CMsgErr = link_.message();
        messageState_ = state;
    }
    nRetry = link_.retries();
}

void TGps::notify() {
    if (changed_) changed_();
}

GpsStatus TGps::status() const {
    GpsStatus s;
    s.link = link_.link();
    s.source = sourceName_;
    s.port = port_;
    if (source_) s.chosen = source_->chosen();
    // What the source does comes first: while it looks for its host or receiver, or takes itself
    // up again, the link has nothing else to say.
    const bool connected = s.link != GpsLink::Idle && s.link != GpsLink::OpenFailed && s.link != GpsLink::Disconnected;
    if (source_ && connected) {
        const SourcePhase phase = source_->phase();
        s.detail = phase.detail;
        switch (phase.kind) {
        case SourcePhase::Kind::Ready: break;
        case SourcePhase::Kind::LookingUp: s.link = GpsLink::Looking; break;
        case SourcePhase::Kind::Connecting: s.link = GpsLink::Connecting; break;
        case SourcePhase::Kind::Reconnecting: s.link = GpsLink::Reconnecting; break;
        case SourcePhase::Kind::Hunting: s.link = GpsLink::Hunting; break;
        case SourcePhase::Kind::Searching: s.link = GpsLink::Searching; break;
        }
    }
    s.baud = source_ ? source_->baud() : 0;
    s.lastFix = lastFix_;
    s.fixes = fixes_;
    s.records = records_;
    s.markers = markers_;
    return s;
}

std::string linkWords(const GpsStatus& status) { return linkWords(status.link, status.detail, status.baud); }

}  // namespace zentrav
