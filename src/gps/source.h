// SPDX-License-Identifier: GPL-3.0-or-later
// Where the receiver's NMEA bytes come from. The port "ComN:" stands for, in this order:
//
//   1. the environment variable ZENTRAV_COMN;
//   2. the settings file's key COMn under [ports] (platform/config.h);
//   3. for COM4, the automatic choice (gps/autosource.h): gpsd when it serves a receiver, else the
//      first serial receiver that speaks;
//   4. the serial device /dev/ttyS(N-1).
//
// A source is named as ZENTRAV_COMN takes it:
//
//   /dev/serial/by-id/usb-...-if00    a serial device, its speed found from what it sends
//   /dev/ttyUSB0@9600                 a serial device at a fixed speed
//   gpsd://localhost:2947             the sentences gpsd relays from its receivers ("gpsd://"
//                                     alone is localhost:2947; the port may be left out)
//   tcp://192.168.1.20:10110          raw NMEA over TCP (phone apps, network receivers, serial
//                                     servers); the port is required
//
// A source is read without waiting, and in turns: each turn hands over at most kReadTurnBytes of
// what has arrived, so that a source that sends faster than it is read never holds up the program.
// One that goes away (a receiver unplugged, a connection closed) is opened again by the same name,
// silently, as often as it takes.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "core/messages.h"

namespace zentrav {

constexpr int kGpsBaud = 4800;  // a serial receiver's first speed, unless one was found before
constexpr std::size_t kReadTurnBytes = 64 * 1024;  // the most one turn of a source reads

// The speeds a serial source tries in turn while its bytes make no sentence, from 4800 on and
// back to it.
constexpr int kHuntBauds[] = {4800, 9600, 19200, 38400, 57600, 115200};

struct SourceName {
    enum class Kind { Serial, Gpsd, Tcp, Automatic } kind = Kind::Serial;
    std::string text;     // as written: the name the user knows
    std::string device;   // Serial: the device path (a symbolic link is followed at each open)
    int baud = 0;         // Serial: the speed fixed with "@BAUD", 0 to hunt
    std::string host;     // Gpsd, Tcp
    std::string service;  // Gpsd, Tcp: the port
};

// The source a name stands for; nothing when the name cannot be read, with the reason for the
// user in `error`.
std::optional<SourceName> parseSourceName(const std::string& text, std::string* error = nullptr);

// Why a source could not be opened: a line that refused its settings ("Fallo al configurar") or
// anything else ("Fallo al abrir"), and the reason, the second line of the box.
struct SourceFailure {
    bool configure = false;
    std::string reason;
};

// What a source is doing when it is not simply handing over bytes.
struct SourcePhase {
    enum class Kind {
        Ready,         // bytes flow as they come
        LookingUp,     // the host's name is being looked up (detail: the host)
        Connecting,    // the first connection is under way (detail: host:port)
        Reconnecting,  // it went away and is being opened again (detail: its name)
        Hunting,       // bytes at a wrong speed: trying the next (detail: the speed)
        Searching,     // the automatic choice is looking for a receiver (detail: what it tries)
    } kind = Kind::Ready;
    std::string detail;
};

class GpsSource {
public:
    virtual ~GpsSource() = default;
    // The descriptor to watch: it turns readable when the source has something to do; -1 while
    // the source is away (it is then opened again by reopen()).
    virtual int descriptor() const = 0;
    // One turn: appends what has arrived, at most kReadTurnBytes, without waiting. False when the
    // source has just gone away (hung up, unplugged, connection closed): the bytes read before
    // that are in `into`.
    virtual bool read(std::string& into) = 0;
    // Opens the same name again after the source went away, telling nobody; true when open.
    virtual bool reopen() = 0;
    virtual void close() = 0;
    bool isOpen() const { return descriptor() >= 0; }
    const SourceName& name() const { return name_; }
    // The speed of a serial line, 0 for other sources.
    virtual int baud() const { return 0; }
    // True for a serial line whose speed was not fixed and is known: nextSpeed() looks for
    // another.
    virtual bool huntsSpeed() const { return false; }
    virtual void nextSpeed() {}
    virtual SourcePhase phase() const { return {}; }
    // Why the source could not be opened after all, when it found out only after it was handed
    // over (a host name that does not exist, a connection refused): the receiver then shows the
    // box of a failed open.
    virtual std::optional<SourceFailure> failure() const { return std::nullopt; }
    // What is read, when the name does not say it (the automatic choice: "gpsd /dev/ttyACM0",
    // "/dev/ttyACM0"); empty otherwise.
    virtual std::string chosen() const { return {}; }

protected:
    explicit GpsSource(SourceName name) : name_(std::move(name)) {}

private:
    SourceName name_;
};

// What a port of the list stands for, and where that was said.
struct PortSource {
    enum class From { Environment, Settings, Automatic, Default } from = From::Default;
    std::string text;  // the source's name (UTF-8 as written); "automático" for the automatic choice
};
PortSource portSource(int port);

// What an item of the port list opens, for the status line (program text): "COM4: automático",
// "COM1: /dev/ttyS0", "COM2: gpsd://localhost:2947".
std::string portDescription(int port);

// Opens the source that port `port` stands for. On failure shows the box of a failed open, "Fallo
// al abrir Com4:" (or "Fallo al configurar Com4:") with the reason on a second line, and returns
// nothing.
std::unique_ptr<GpsSource> openGpsSource(Messages& messages, int port);

// The box of a failed open of port `port`.
std::string openFailureText(int port, const SourceFailure& failure);

// A serial device by its name, at the name's speed or the first of the hunt; nothing when it
// cannot be opened.
std::unique_ptr<GpsSource> openSerialSource(const SourceName& name, SourceFailure& failure);

}  // namespace zentrav
