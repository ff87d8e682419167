// SPDX-License-Identifier: GPL-3.0-or-later
// The GPS receiver object: one receiver on a serial port, gpsd or a TCP connection. It is built
// of small layers, each in its own file:
//
//   gps/source.h      where the bytes come from (a serial line, gpsd, a TCP server)
//   gps/framer.h      bytes cut into checksummed sentences, the unfinished one kept for later
//   gps/sentences.h   the table of sentence decoders
//   gps/fix.h         what the sentences say: the read-out's members and the sky
//   gps/link.h        the link's state, and lGps and CMsgErr derived from it
//   gps/gpslog.h      the position and marker logs
//
// TGps ties them together: it owns the open source and a reception timer of 1500 ms, watches the
// source's descriptor and decodes every sentence as soon as its line end is in, oldest first.
// Each tick (the timer, 1500 ms, then the tick's read, 1000 ms) closes the read of everything
// that arrived since the last: a read that brought no sentence (nothing, or bytes that pass no
// checksum) counts toward the lost link, and on a serial line whose speed was not fixed, three
// such reads with bytes in a row move it to the next speed; a read with a sentence appends a
// position record while logging is on and a fix is held. A source that goes away (unplugged,
// connection closed) is closed and opened again at each tick, silently; the next decoded sentence
// sets the link up again. Desconecta and End drop the wait: nothing is decoded after them and the
// source is closed once.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "gps/fix.h"
#include "gps/framer.h"
#include "gps/gpslog.h"
#include "gps/gpsplatform.h"
#include "gps/link.h"
#include "gps/source.h"

namespace zentrav {

constexpr int kGpsTickMs = 1500;      // reception timer
constexpr int kGpsReadBytes = 1024;   // the read of the Part's tick; the longest sentence kept
constexpr int kGpsPieces = ReadText::kPieces;  // "$"-pieces of a read kept in aNMEA
constexpr int kGpsRetryLimit = LinkState::kRetryLimit;
constexpr int kGpsWatchMs = 60000;    // a wait for bytes is renewed after this long (nothing hangs on it)

// The receiver's state for its callers, beside its members.
struct GpsStatus {
    GpsLink link = GpsLink::Idle;
    int port = 0;        // the port connected last
    std::string source;  // the source's name as written (UTF-8)
    std::string chosen;  // what the automatic choice reads ("gpsd /dev/ttyACM0"), UTF-8
    std::string detail;  // what the source's phase names: a host, a device, a name (UTF-8)
    int baud = 0;        // the serial line's speed; 0 for other sources
    std::optional<std::chrono::steady_clock::time_point> lastFix;  // when the last GGA was decoded
    long long fixes = 0;  // GGAs decoded while a fix was held: a new one is a new fix
    int records = 0;     // position records appended by this receiver
    int markers = 0;     // markers appended by this receiver
};

// The link in words a user reads: "Conectado", "Buscando velocidad 9600", "Reconectando a ...".
std::string linkWords(const GpsStatus& status);

class TGps : public GpsFix {
public:
    // New: a receiver with no port, its timer created and stopped.
    explicit TGps(const GpsPlatform& platform);
    ~TGps();  // ends the receiver when End was not called
    TGps(const TGps&) = delete;
    TGps& operator=(const TGps&) = delete;

    // Members, beside those of what the sentences say (GpsFix: cTime, cDate, cLat, cNS, cLong,
    // cEW, nLat, nLong, cLoc, cFix, cSats, cAlt, cSpeed). An empty optional is a member that has
    // no value yet.
    bool lGps = false;                                     // link status (from the link's state)
    std::unique_ptr<Timer> oTimer;                         // reception timer, 1500 ms, action LeeNMEA
    TimerFactory* oWnd = nullptr;                          // the window that owns the timer
    std::array<std::optional<std::string>, kGpsPieces> aNMEA;  // first three "$"-pieces of the latest non-empty read
    std::optional<std::string> cNMEA;                      // the last fix sentence (GGA or RMC) decoded
    std::string CMsgErr = "INIT";                          // status text for callers (from the link's state)
    std::optional<int> nHdlCom;                            // the source's descriptor; -1 after a failed open
    int nRetry = 0;                                        // consecutive reads without a sentence
    bool lLog = false;                                     // position logging on

    // Appends a marker with three texts (omitted ones empty) and the current position to
    // "marker.dbf", once a date is known; the table is created in any case, and closed again
    // afterwards. False when the table could not be written (takeLogFailure says why).
    bool AddMarker(std::string_view text1 = {}, std::string_view text2 = {}, std::string_view text3 = {});
    // Stops the timer, closes a source opened before, opens the source "ComN:" stands for and, when
    // it opened, starts the timer; the value of lGps afterwards. A failed open has shown its box
    // ("Fallo al abrir Com4:" and the reason) and leaves the timer stopped.
    bool Conecta(int port);
    // True when a handle greater than 0 was obtained (still true after Desconecta).
    bool Connect() const;
    // Wait cursor, timer stopped, the wait for bytes dropped, source closed, then the west-east
    // cursor.
    void Desconecta();
    // The reception tick (the timer's action): stop the timer and open the source again if it went
    // away; the tick's read then lasts 1000 ms (at once for a source still away), the bytes being
    // decoded as they come, and ends by closing the read (see receive) and restarting the timer.
    void LeeNMEA();
    // Decode one GGA or RMC piece (the text after the "$"), whatever its talker.
    void GPGGA(std::string_view piece);
    void GPRMC(std::string_view piece);
    bool Log() const { return lLog; }
    // Switching logging off closes the position log (another program may then open it);
    // switching it on forgets why it stopped before.
    bool Log(bool on);
    // Timer stopped and disposed of, the wait dropped, the source closed if still open, the logs
    // closed.
    void End();

    // Why logging stopped by itself (the log could not be written), until it is switched on again.
    const std::optional<std::string>& logStopped() const { return logStopped_; }
    // The last failure of a log not yet told to the user, taken once.
    std::optional<LogFailure> takeLogFailure() { return std::exchange(logFailure_, std::nullopt); }

    // Bytes delivered between ticks: every sentence they complete is decoded now.
    void arrive(std::string_view bytes);
    // A tick whose read brought `text` (with what arrived since the last tick): the sentences it
    // completes are decoded, then the read is closed. A read without a sentence counts toward the
    // lost link (more than ten in a row lose it) and, with bytes on a line whose speed is hunted,
    // toward the next speed; a read with one resets the count and, while logging is on and a fix
    // is held, appends a position record. aNMEA takes the read's first three pieces. The timer is
    // left alone (LeeNMEA stops and restarts it).
    void receive(std::string_view text);

    // Runs after bytes that arrived between ticks were decoded, and at the end of every tick.
    void onChange(std::function<void()> action) { changed_ = std::move(action); }
    // How many reads have been closed (ticks ended, and receive calls).
    int readsClosed() const { return readsClosed_; }
    GpsStatus status() const;
    // The open source (nothing before Conecta, after a failed one and after Desconecta).
    const GpsSource* source() const { return source_.get(); }
    // What the sentences say, as one object.
    const GpsFix& fix() const { return *this; }

    // The folder of the logs as given (empty: the program folder).
    const std::string& folder() const { return platform_.folder; }

private:
    void closeSource();
    void endTick();
    void watch();
    void readable();
    bool pull();
    bool failedLate();
    void decodePiece(const NmeaPiece& piece);
    // Closes the read whose text (up to its first three pieces) is `readText`.
    void closeRead(std::string_view readText);
    void restartStream();
    void syncLink();
    void notify();

    GpsPlatform platform_;
    GpsLogger logger_;
    std::optional<std::string> logStopped_;
    std::optional<LogFailure> logFailure_;
    std::unique_ptr<Timer> readTimer_;  // the 1000 ms of a tick's read, owned by oWnd too
    std::unique_ptr<GpsSource> source_;
    std::string sourceName_;     // as written, for the status
    int port_ = 0;
    std::function<void()> changed_;

    NmeaFramer framer_;
    LinkState link_;
    LinkState::State messageState_ = LinkState::State::Created;  // the state CMsgErr tells
    std::string buffer_;         // bytes taken from the source, reused

    // The read the next tick closes.
    ReadText readText_;
    bool readBytes_ = false;
    int readSentences_ = 0;      // pieces whose checksum passed
    int decoded_ = 0;            // sentences decoded, in all
    int readsClosed_ = 0;

    std::optional<std::chrono::steady_clock::time_point> lastFix_;
    long long fixes_ = 0;
    int records_ = 0;
    int markers_ = 0;
};

}  // namespace zentrav
