// The GPS receiver object: one receiver on a serial port, gpsd or a TCP connection (gps/source.h).
// It owns the open source and a reception timer of 1500 ms, and holds the latest values decoded
// from the receiver's GGA and RMC sentences (any talker: GP, GN, GL, GA, GB, BD...).
//
// States (lGps / CMsgErr / timer / port / Connect):
//   created            false  "INIT"                            stopped   none     false
//   open failed        false  "FALLO AL ABRIR EL COM: 4"       stopped   none     false
//   open, waiting      true   "PUERTO ABIERTO"                  running   open     true
//   receiving          true   "OK"                              running   open     true
//   link lost          false  "PERDIDA CONEXION"                running   open     true
//   disconnected       false  "DESCONECTADO DEL GPS"            stopped   closed   true
//   ended              unchanged                                disposed  closed   unchanged
//
// Bytes are decoded as they arrive: the source's descriptor is watched through a PortWaiter, and
// every GGA or RMC sentence whose checksum passes is decoded as soon as its line end is in, oldest
// first. A sentence cut by the end of a read waits, as the unfinished tail, for the rest. Each tick
// (the timer, 1500 ms, then the tick's read, 1000 ms) closes the read of everything that arrived
// since the last: a read that brought no sentence (nothing, or bytes that pass no checksum) counts
// toward the lost link, and on a serial line whose speed was not fixed, three such reads with bytes
// in a row move it to the next speed; a read with a sentence appends a position record while
// logging is on and a fix is held. A source that goes away (unplugged, connection closed) is
// closed and opened again at each tick, silently; the next decoded sentence sets the link up
// again. Desconecta and End drop the wait: nothing is decoded after them and the source is closed
// once.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/messages.h"
#include "core/timer.h"
#include "gps/source.h"
#include "platform/cursor.h"
#include "serial/portwait.h"

namespace zentrav {

constexpr int kGpsTickMs = 1500;      // reception timer
constexpr int kGpsReadBytes = 1024;   // the longest unfinished tail kept for the next read
constexpr int kGpsPieces = 3;         // "$"-pieces of a read kept in aNMEA
constexpr int kGpsRetryLimit = 10;    // the 11th consecutive read without a sentence loses the link
constexpr int kGpsHuntTicks = 3;      // reads in a row with bytes but no sentence before the next speed
constexpr int kGpsWatchMs = 60000;    // a wait for bytes is renewed after this long (nothing hangs on it)

// What the receiver takes from the program around it; everything referred to must outlive the
// receiver.
struct GpsPlatform {
    TimerFactory& timers;  // the window that owns the reception timer
    PortWaiter& waiter;    // the wait for the source's bytes (one receiver per waiter)
    Messages& messages;    // the boxes of a failed open
    Cursors& cursors;      // the wait and west-east cursors of Desconecta
    std::string folder = {};  // where the logs go; empty: the program folder
};

// The link as a user sees it, beside the receiver's own status text.
enum class GpsLink {
    Idle,          // never connected
    OpenFailed,    // the last Conecta failed
    Waiting,       // open, no sentence yet
    Receiving,     // sentences decoded
    Hunting,       // bytes that make no sentence: trying the line's speeds
    Lost,          // no sentence for more than ten reads
    Reconnecting,  // the source went away; opened again at each tick
    Disconnected,
};

struct GpsStatus {
    GpsLink link = GpsLink::Idle;
    std::string source;  // the source's name as written
    int baud = 0;        // the serial line's speed; 0 for other sources
    std::optional<std::chrono::steady_clock::time_point> lastFix;  // when the last GGA was decoded
    int records = 0;     // position records appended by this receiver
    int markers = 0;     // markers appended by this receiver
};

// The link in words a user reads (program text): "Conectado", "Sin datos del GPS", "Buscando
// velocidad 9600", "Conexión perdida", "Reconectando a /dev/serial/by-id/...".
std::string linkWords(const GpsStatus& status);

class TGps {
public:
    // New: a receiver with no port, its timer created and stopped.
    explicit TGps(const GpsPlatform& platform);
    ~TGps();  // ends the receiver when End was not called
    TGps(const TGps&) = delete;
    TGps& operator=(const TGps&) = delete;

    // Members, in declaration order. An empty optional is a member that has no value yet.
    bool lGps = false;                                     // link status
    std::unique_ptr<Timer> oTimer;                         // reception timer, 1500 ms, action LeeNMEA
    TimerFactory* oWnd = nullptr;                          // the window that owns the timer
    std::array<std::optional<std::string>, kGpsPieces> aNMEA;  // first three "$"-pieces of the latest non-empty read
    std::optional<std::string> cNMEA;                      // the last piece decoded
    std::optional<std::string> cTime;                      // UTC time hh:mm:ss
    std::optional<std::string> cDate;                      // UTC date dd/mm/yy
    std::optional<std::string> cLat, cLong;                // position fields as received
    std::optional<std::string> cNS, cEW;                   // hemisphere fields as received
    double nLat = 0, nLong = 0;                            // decimal degrees, south and west negative
    std::optional<std::string> cLoc;                       // locator of (nLat, nLong)
    std::string cFix;                                      // fix quality as received ("0" no fix)
    std::optional<std::string> cSats;                      // satellites in use as received
    std::optional<std::string> cAlt;                       // altitude as received
    std::optional<std::string> cSpeed;                     // speed in km/h as text
    std::string CMsgErr = "INIT";                          // status text for callers
    std::optional<int> nHdlCom;                            // the source's descriptor; -1 after a failed open
    int nRetry = 0;                                        // consecutive reads without a sentence
    bool lLog = false;                                     // position logging on

    // Appends a marker with three texts (omitted ones empty) and the current position to
    // "marker.dbf", once a date is known; the table is created and opened in any case.
    void AddMarker(std::string_view text1 = {}, std::string_view text2 = {}, std::string_view text3 = {});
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
    bool Log(bool on) {
        lLog = on;
        return lLog;
    }
    // Timer stopped and disposed of, the wait dropped, the source closed if still open.
    void End();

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

    // The folder of the logs as given (empty: the program folder).
    const std::string& folder() const { return platform_.folder; }

private:
    void closeSource();
    void endTick();
    void watch();
    void readable();
    bool pull();
    void decodePiece(std::string_view piece);
    void keepReadText(std::string_view bytes);
    void closeRead();
    void restartStream();
    void notify();

    GpsPlatform platform_;
    std::unique_ptr<Timer> readTimer_;  // the 1000 ms of a tick's read, owned by oWnd too
    std::unique_ptr<GpsSource> source_;
    std::string sourceName_;     // as written, for the status
    std::function<void()> changed_;

    // The sentence being received: after a "$" (or at the start of the stream) and until its line
    // end, the next "$" or a NUL.
    bool inPiece_ = true;
    bool pieceAfterDollar_ = false;
    std::string tail_;           // its text so far, when it spans reads
    std::string buffer_;         // bytes taken from the source, reused

    // The read the next tick closes.
    std::string readText_;       // its text, as far as the first three pieces reach
    bool readTextFull_ = false;
    int readDollars_ = 0;        // "$" in it after its first character
    bool readBytes_ = false;
    int readSentences_ = 0;      // pieces whose checksum passed
    int decoded_ = 0;            // GGA and RMC sentences decoded, in all
    int readsClosed_ = 0;

    int huntReads_ = 0;          // reads in a row with bytes but no sentence
    bool hunting_ = false;
    std::optional<std::chrono::steady_clock::time_point> lastFix_;
    int records_ = 0;
    int markers_ = 0;
};

}  // namespace zentrav
