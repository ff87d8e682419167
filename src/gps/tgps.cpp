#include "gps/tgps.h"

#include <algorithm>

#include "core/number.h"
#include "core/text.h"
#include "geo/locator.h"
#include "gps/gpslog.h"
#include "gps/nmea.h"
#include "serial/comport.h"

namespace zentrav {

namespace {

constexpr int kGgaFields = 10;  // tokens 1 (name) to 10 (altitude)
constexpr int kRmcFields = 10;  // tokens 1 (name) to 10 (date)

// Knots to km/h as the receiver has always converted them: 1.85, written with two decimals, so
// that the speed text shows two decimals more than the received field.
const Number kKnotsToKmh = Number::literal(1.85, 2);

// Characters a to a + n - 1 (counted from 1) as far as the text reaches.
std::string_view part(std::string_view text, std::size_t a, std::size_t n) {
    return a - 1 < text.size() ? text.substr(a - 1, n) : std::string_view();
}

void assign(std::optional<std::string>& member, std::string_view value) {
    if (member) member->assign(value);
    else member.emplace(value);
}

// "hh" sep "mm" sep "ss" from the first six characters of a field (fewer when it is shorter).
void assignTriple(std::optional<std::string>& member, std::string_view field, char sep) {
    std::string& text = member ? *member : member.emplace();
    text.assign(part(field, 1, 2));
    text += sep;
    text.append(part(field, 3, 2));
    text += sep;
    text.append(part(field, 5, 2));
}

// Degrees of `degreeDigits` characters, then seven characters of minutes.
double decimalDegrees(std::string_view field, std::size_t degreeDigits, bool negative) {
    const double degrees = VAL(part(field, 1, degreeDigits)).value();
    const double minutes = VAL(part(field, degreeDigits + 1, 7)).value();
    return (degrees + divide(minutes, 60)) * (negative ? -1 : 1);
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool capital(char c) { return c >= 'A' && c <= 'Z'; }

// A sentence of the given type from any talker: two capital letters ("GP", "GN", "GL", "GA",
// "GB", "BD"...), then the type ("GGA", "RMC").
bool isType(std::string_view piece, std::string_view type) {
    return piece.size() >= 5 && capital(piece[0]) && capital(piece[1]) && piece.substr(2, 3) == type;
}

// A piece that looks like a sentence: an address of at least three capital letters or digits
// ("GPGSV", "PUBX"), ended by a field separator or the checksum's "*". Bytes at a wrong speed
// rarely look like this, and then almost never pass the checksum as well.
bool looksLikeSentence(std::string_view piece) {
    std::size_t n = 0;
    while (n < piece.size() && (capital(piece[n]) || (piece[n] >= '0' && piece[n] <= '9'))) ++n;
    return n >= 3 && n < piece.size() && (piece[n] == ',' || piece[n] == '*');
}

constexpr const char* kMsgOpen = "PUERTO ABIERTO";
constexpr const char* kMsgOk = "OK";
constexpr const char* kMsgLost = "PERDIDA CONEXION";
constexpr const char* kMsgDisconnected = "DESCONECTADO DEL GPS";

// Enough of a read's text for its first three pieces: three "$" after a leading one, or a NUL,
// which ends the text; a read without either is kept up to a few reads' worth.
constexpr std::size_t kReadTextBytes = 4 * kGpsReadBytes;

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
        lGps = false;
        CMsgErr = "FALLO AL ABRIR EL COM:" + STR(Number::withAttributes(port, true, 2, 0));
    } else {
        sourceName_ = source_->name().text;
        nHdlCom = source_->descriptor();
        CMsgErr = kMsgOpen;
        lGps = true;
        huntReads_ = 0;
        hunting_ = false;
        restartStream();
        watch();
        oTimer->start();
    }
    return lGps;
}

bool TGps::Connect() const { return nHdlCom && *nHdlCom > 0; }

void TGps::Desconecta() {
    platform_.cursors.setCursor(SystemCursor::Wait);
    if (oTimer) oTimer->stop();
    if (readTimer_) readTimer_->stop();
    closeSource();
    lGps = false;
    CMsgErr = kMsgDisconnected;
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

// Takes what the source has delivered and decodes it; true when a GGA or RMC sentence was decoded.
// A source that went away has closed itself (no wait may be pending on it: callers cancel or
// have just completed theirs), and the next tick opens it again.
bool TGps::pull() {
    buffer_.clear();
    const bool open = source_->read(buffer_);
    const int before = decoded_;
    arrive(buffer_);
    if (!open) restartStream();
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
    closeRead();
    if (oTimer) oTimer->start();
    notify();
}

void TGps::receive(std::string_view text) {
    arrive(text);
    closeRead();
}

// The text of a read is cut into pieces at "$", each piece running to its line end (included),
// the next "$" or a NUL (the text of a piece ends at a NUL). A piece is decoded as soon as it is
// complete; the unfinished last one is kept for the next read, unless it grows beyond one read
// (1024 bytes) with no end: then it is dropped, and so are the bytes up to the next "$".
//   "$GPGGA,...*47\r\n$GNRMC,...*6A\r\n$GPGSV,3,1,1"   GGA and RMC decoded, "GPGSV,3,1,1" kept
void TGps::arrive(std::string_view bytes) {
    if (bytes.empty()) return;
    readBytes_ = true;
    if (!readTextFull_) keepReadText(bytes);
    while (!bytes.empty()) {
        if (!inPiece_) {
            const std::size_t dollar = bytes.find('$');
            if (dollar == std::string_view::npos) return;
            bytes.remove_prefix(dollar + 1);
            inPiece_ = true;
            pieceAfterDollar_ = true;
            continue;
        }
        std::size_t end = 0;
        while (end < bytes.size() && bytes[end] != '$' && bytes[end] != '\n' && bytes[end] != '\0') ++end;
        if (end == bytes.size()) {
            if (tail_.size() + bytes.size() > static_cast<std::size_t>(kGpsReadBytes)) {
                tail_.clear();
                inPiece_ = false;
            } else {
                tail_.append(bytes);
            }
            return;
        }
        const char stop = bytes[end];
        const std::string_view piece = bytes.substr(0, stop == '\n' ? end + 1 : end);
        if (tail_.empty()) {
            decodePiece(piece);
        } else {
            tail_.append(piece);
            decodePiece(tail_);
            tail_.clear();
        }
        bytes.remove_prefix(end + 1);
        inPiece_ = stop == '$';
        pieceAfterDollar_ = inPiece_;
    }
}

// The read's text is kept as far as aNMEA needs it: up to the "$" that ends its third piece (a
// leading "$" begins the first), or a NUL, which ends the text; a few reads' worth at most.
void TGps::keepReadText(std::string_view bytes) {
    const std::string_view part = bytes.substr(0, kReadTextBytes - std::min(kReadTextBytes, readText_.size()));
    for (std::size_t n = 0; n < part.size(); ++n) {
        const char c = part[n];
        const bool leading = readText_.empty() && n == 0;
        if (c == '\0' || (c == '$' && !leading && ++readDollars_ >= kGpsPieces)) {
            readText_.append(part.substr(0, n + 1));
            readTextFull_ = true;
            return;
        }
    }
    readText_.append(part);
    readTextFull_ = readText_.size() >= kReadTextBytes;
}

void TGps::decodePiece(std::string_view piece) {
    if (!CHKSUM(piece)) return;
    const bool gga = isType(piece, "GGA");
    const bool rmc = !gga && isType(piece, "RMC");
    if (!gga && !rmc && !looksLikeSentence(piece)) return;
    ++readSentences_;
    if (!gga && !rmc) return;
    assign(cNMEA, piece);
    if (gga) {
        GPGGA(piece);
        lastFix_ = std::chrono::steady_clock::now();
    } else {
        GPRMC(piece);
    }
    ++decoded_;
}

void TGps::closeRead() {
    if (readBytes_) {
        std::string_view pieces[kGpsPieces];
        splitTokens(readText_, '$', pieces, kGpsPieces);
        for (int k = 0; k < kGpsPieces; ++k) assign(aNMEA[k], pieces[k]);
    }
    if (readSentences_ == 0) {
        // Nothing, or bytes that make no sentence: an empty read, as far as the link goes.
        ++nRetry;
        if (nRetry > kGpsRetryLimit) {
            lGps = false;
            CMsgErr = kMsgLost;
        }
        hunting_ = readBytes_ && source_ && source_->isOpen() && source_->huntsSpeed();
        huntReads_ = hunting_ ? huntReads_ + 1 : 0;
        if (huntReads_ >= kGpsHuntTicks) {
            huntReads_ = 0;
            source_->nextSpeed();
            restartStream();
        }
    } else {
        nRetry = 0;
        huntReads_ = 0;
        hunting_ = false;
        // While a fix is held, every read with a sentence logs, whatever it decoded.
        if (lLog && VAL(cFix).value() != 0) {
            LOGDBF(*this);
            if (cDate) ++records_;
        }
    }
    // The next read begins with the unfinished piece, as the receiver sent it.
    readText_.clear();
    if (inPiece_) {
        if (pieceAfterDollar_) readText_ += '$';
        readText_ += tail_;
    }
    readTextFull_ = false;
    readDollars_ = 0;
    readBytes_ = false;
    readSentences_ = 0;
    ++readsClosed_;
}

// A new line, or the same at another speed: what was half received is of no use.
void TGps::restartStream() {
    inPiece_ = true;
    pieceAfterDollar_ = false;
    tail_.clear();
    readText_.clear();
    readTextFull_ = false;
    readDollars_ = 0;
}

void TGps::notify() {
    if (changed_) changed_();
}

GpsStatus TGps::status() const {
    GpsStatus s;
    s.source = sourceName_;
    s.baud = source_ ? source_->baud() : 0;
    s.lastFix = lastFix_;
    s.records = records_;
    s.markers = markers_;
    if (!nHdlCom) s.link = GpsLink::Idle;
    else if (*nHdlCom < 0) s.link = GpsLink::OpenFailed;
    else if (!source_) s.link = GpsLink::Disconnected;
    else if (!source_->isOpen()) s.link = GpsLink::Reconnecting;
    else if (hunting_) s.link = GpsLink::Hunting;
    else if (CMsgErr == kMsgLost) s.link = GpsLink::Lost;
    else if (CMsgErr == kMsgOpen) s.link = GpsLink::Waiting;
    else s.link = GpsLink::Receiving;
    return s;
}

std::string linkWords(const GpsStatus& status) {
    switch (status.link) {
    case GpsLink::Idle: return "Sin conectar";
    case GpsLink::OpenFailed: return "Fallo al abrir";
    case GpsLink::Waiting: return "Sin datos del GPS";
    case GpsLink::Receiving: return "Conectado";
    case GpsLink::Hunting: return "Buscando velocidad " + std::to_string(status.baud);
    case GpsLink::Lost: return fromUtf8("Conexión perdida");
    case GpsLink::Reconnecting: return "Reconectando a " + fromUtf8(status.source);
    case GpsLink::Disconnected: return "Desconectado";
    }
    return {};
}

// $GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47
//   token 2 time hhmmss(.ss), 3 latitude ddmm.mmmm, 4 N/S, 5 longitude dddmm.mmmm, 6 E/W,
//   7 fix quality, 8 satellites in use, 9 dilution (not read), 10 altitude (its unit not read).
// Only seven characters of minutes are read: 07.03812 is taken as 7.0381.
void TGps::GPGGA(std::string_view piece) {
    // From the first fix sentence on, computed numbers carry six decimals for the rest of the run.
    setDecimalsSetting(6);
    std::string_view f[kGgaFields];
    splitTokens(piece, ',', f, kGgaFields);
    assignTriple(cTime, f[1], ':');
    assign(cLat, f[2]);
    assign(cNS, f[3]);
    assign(cLong, f[4]);
    assign(cEW, f[5]);
    cFix.assign(f[6]);
    assign(cSats, f[7]);
    assign(cAlt, f[9]);
    nLat = decimalDegrees(*cLat, 2, startsWith(*cNS, "S"));
    nLong = decimalDegrees(*cLong, 3, startsWith(*cEW, "W"));
    cLoc = CALLOC(nLat, nLong);
    lGps = true;
    CMsgErr = kMsgOk;
}

// $GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A
//   token 8 speed over ground in knots, 10 date ddmmyy; time, status, position and course are
//   not read.
void TGps::GPRMC(std::string_view piece) {
    std::string_view f[kRmcFields];
    splitTokens(piece, ',', f, kRmcFields);
    assignTriple(cDate, f[9], '/');
    cSpeed = ALLTRIM(STR(VAL(f[7]) * kKnotsToKmh));
    lGps = true;
    CMsgErr = kMsgOk;
}

}  // namespace zentrav
