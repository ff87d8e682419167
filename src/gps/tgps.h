// The GPS receiver object: one receiver on a serial port. It owns the open port and a reception
// timer of 1500 ms whose tick reads what the port has delivered, takes the newest GGA or RMC
// sentence, checks it, decodes it into the members below and restarts the timer.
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
// The tick never blocks the caller's event loop: it starts the read through a PortWaiter and
// finishes (examine, decode, restart the timer) when the bytes are there. Desconecta and End
// during that wait drop it: nothing is decoded after them and the port is closed once.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/messages.h"
#include "core/timer.h"
#include "platform/cursor.h"
#include "serial/portwait.h"

namespace zentrav {

constexpr int kGpsTickMs = 1500;      // reception timer
constexpr int kGpsReadBytes = 1024;   // one read per tick
constexpr int kGpsPieces = 3;         // "$"-pieces examined per read
constexpr int kGpsRetryLimit = 10;    // the 11th consecutive empty read loses the link
constexpr int kGpsBaud = 4800;

// What the receiver takes from the program around it.
struct GpsPlatform {
    TimerFactory& timers;  // the window that owns the reception timer
    PortWaiter& waiter;    // the wait for the port's bytes (one receiver per waiter)
    Messages& messages;    // the boxes of a failed open
    Cursors& cursors;      // the wait and west-east cursors of Desconecta
};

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
    std::optional<int> nHdlCom;                            // port handle; -1 after a failed open
    int nRetry = 0;                                        // consecutive empty reads
    bool lLog = false;                                     // position logging on

    // Opens the port "ComN:" at 4800 baud and starts the timer; the value of lGps afterwards.
    // A failed open has shown its box (Fallo al abrir Com4:) and leaves the timer stopped.
    bool Conecta(int port);
    // True when a port handle greater than 0 was obtained (still true after Desconecta).
    bool Connect() const;
    // Wait cursor, timer stopped, a pending read dropped, port closed, then the west-east cursor.
    void Desconecta();
    // The reception tick (the timer's action): stop the timer, then read up to 1024 bytes within
    // 1000 ms through the waiter; receive() finishes the tick when the bytes are there.
    void LeeNMEA();
    void GPGGA(std::string_view piece);
    void GPRMC(std::string_view piece);
    bool Log() const { return lLog; }
    bool Log(bool on) {
        lLog = on;
        return lLog;
    }
    // Timer stopped and disposed of, a pending read dropped, the port closed if still open.
    void End();

    // The rest of a tick, once its read is done: count an empty read (the link is lost after 10),
    // else cut the first three "$"-pieces, decode the newest GGA or RMC piece whose checksum passes
    // (none when the newest fails), and restart the timer.
    void receive(std::string_view text);

private:
    void closePort();

    GpsPlatform platform_;
    bool portOpen_ = false;  // opened by Conecta and not closed since
};

}  // namespace zentrav
