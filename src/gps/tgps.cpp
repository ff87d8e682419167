#include "gps/tgps.h"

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

}  // namespace

TGps::TGps(const GpsPlatform& platform) : platform_(platform) {
    oWnd = &platform_.timers;
    oTimer = platform_.timers.createTimer(kGpsTickMs, [this] { LeeNMEA(); });
    readTimer_ = platform_.timers.createTimer(kComReadTimeoutMs, [this] { endTick(); });
}

TGps::~TGps() { End(); }

void TGps::AddMarker(std::string_view text1, std::string_view text2, std::string_view text3) {
    logMarker(*this, text1, text2, text3);
    if (cDate) ++markers_;
}

bool TGps::Conecta(int port) {
    if (!oTimer) return false;  // ended: no timer would read the source
    // No tick may run on a source that is being replaced, nor after a failed open.
    oTimer->stop();
    readTimer_->stop();
    closeSource();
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
    const bool decoded = pull();
    watch();
    if (decoded) notify();
}

// Takes what the source has delivered and decodes it; true when a sentence was decoded. A source
// that went away has closed itself (no wait may be pending on it: callers cancel or have just
// completed theirs), and the next tick opens it again.
bool TGps::pull() {
    buffer_.clear();
    const bool open = source_->read(buffer_);
    const int before = decoded_;
    arrive(buffer_);
    if (!open) {
        restartStream();
        link_.away(true);
    }
    return decoded_ != before;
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
        link_.away(false);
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
    if (type->name == "GGA" && fixHeld()) lastFix_ = std::chrono::steady_clock::now();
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
        LOGDBF(*this);
        if (cDate) ++records_;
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
    s.baud = source_ ? source_->baud() : 0;
    s.lastFix = lastFix_;
    s.records = records_;
    s.markers = markers_;
    return s;
}

std::string linkWords(const GpsStatus& status) { return linkWords(status.link, status.source, status.baud); }

}  // namespace zentrav
