// Where the receiver's NMEA bytes come from. The port "ComN:" stands for a source named by the
// environment variable ZENTRAV_COMN (else the device /dev/ttyS(N-1)):
//
//   /dev/serial/by-id/usb-...-if00    a serial device, 4800 baud at first, the speed hunted
//   /dev/ttyUSB0@9600                 a serial device at a fixed speed
//   gpsd://localhost:2947             the sentences gpsd relays from its receivers ("gpsd://"
//                                     alone is localhost:2947; the port may be left out)
//   tcp://192.168.1.20:10110          raw NMEA over TCP (phone apps, network receivers, serial
//                                     servers); the port is required
//
// A source is read without waiting: it hands over everything that has arrived. One that goes
// away (a receiver unplugged, a connection closed) closes itself and can be opened again by the
// same name, silently, as often as the receiver tries.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/messages.h"

namespace zentrav {

constexpr int kGpsBaud = 4800;  // a serial receiver's speed until the hunt finds another

// The speeds a serial source tries in turn while its bytes make no sentence, from 4800 on and
// back to it.
constexpr int kHuntBauds[] = {4800, 9600, 19200, 38400, 57600, 115200};

struct SourceName {
    enum class Kind { Serial, Gpsd, Tcp } kind = Kind::Serial;
    std::string text;     // as written: the name the user knows
    std::string device;   // Serial: the device path (a symbolic link is followed at each open)
    int baud = 0;         // Serial: the speed fixed with "@BAUD", 0 to hunt
    std::string host;     // Gpsd, Tcp
    std::string service;  // Gpsd, Tcp: the port
};

// The source a name stands for; nothing when the name cannot be read, with the reason for the
// user in `error`.
std::optional<SourceName> parseSourceName(const std::string& text, std::string* error = nullptr);

class GpsSource {
public:
    virtual ~GpsSource() = default;
    // The descriptor to watch for bytes; -1 while closed.
    virtual int descriptor() const = 0;
    // Appends everything delivered by now to `into`, without waiting. False when the source has
    // gone away (hung up, unplugged, connection closed or refused): it is closed then, and the
    // bytes read before that are in `into`.
    virtual bool read(std::string& into) = 0;
    // Opens the same name again after the source went away, telling nobody; true when open (a
    // connection may still be under way).
    virtual bool reopen() = 0;
    virtual void close() = 0;
    bool isOpen() const { return descriptor() >= 0; }
    const SourceName& name() const { return name_; }
    // The speed of a serial line, 0 for other sources.
    virtual int baud() const { return 0; }
    // True for a serial line whose speed was not fixed: nextSpeed() moves it on.
    virtual bool huntsSpeed() const { return false; }
    virtual void nextSpeed() {}

protected:
    explicit GpsSource(SourceName name) : name_(std::move(name)) {}

private:
    SourceName name_;
};

// Opens the source that port `port` stands for. On failure shows the box of a failed open, "Fallo
// al abrir Com4:" (or "Fallo al configurar Com4:") with the reason on a second line, and returns
// nothing.
std::unique_ptr<GpsSource> openGpsSource(Messages& messages, int port);

// Why a source could not be opened: a line that refused its settings ("Fallo al configurar") or
// anything else ("Fallo al abrir"), and the reason, the second line of the box.
struct SourceFailure {
    bool configure = false;
    std::string reason;
};

// A serial device by its name, at the name's speed or the first of the hunt; nothing when it
// cannot be opened.
std::unique_ptr<GpsSource> openSerialSource(const SourceName& name, SourceFailure& failure);

}  // namespace zentrav
