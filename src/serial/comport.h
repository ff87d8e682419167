// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port layer: open a numbered port with its line settings, read a block, write a text,
// close. A handle is the port's file descriptor; -1 means that no port was opened. Each
// operation reports failure by its return value; only OPENCOM tells the user, with a box.
//
// Port names are "Com" + number + ":" (Com4:, Com12:). "ComN:" is the source named by the
// environment variable ZENTRAV_COMN (ZENTRAV_COM4=/dev/ttyACM0, /dev/ttyUSB0@9600,
// gpsd://localhost:2947, tcp://10.0.0.7:10110), else the device /dev/ttyS(N-1). This layer opens
// devices; the receiver's sources (gps/source.h) read the other names.
//
// Line settings written by SETCOMM (everything else the port had is kept):
//   baud rate, data bits (5-8), parity (0 none, 1 odd, 2 even, 3 mark, 4 space) with input parity
//   checking on, stop bits (0 one, 1 one and a half, only with 5 data bits, 2 two), raw bytes
//   (NUL and every other byte delivered as received), no flow control of any kind, DTR and RTS off.
//   A byte that arrives with a framing or parity error, and a break, is dropped: at a wrong speed
//   the line brings such bytes, and as NUL they would end the text of the read they arrive in.
// Reads: a read returns as soon as the count has arrived, or 1000 ms after it started with what has
// arrived by then. Writes have no time-out.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

#include "core/messages.h"

namespace zentrav {

constexpr int kComBufferBytes = 1024;       // largest read, and the driver queues asked for
constexpr int kComReadTimeoutMs = 1000;     // total time-out of one read

// "Com" + the port number written two wide and trimmed + ":".
std::string comPortName(int port);
// The source that stands for a port name "ComN:" as written (ZENTRAV_COMN, or /dev/ttyS(N-1));
// the empty text for a name of another shape.
std::string comSourceName(const std::string& portName);
// The device of that source: its name without a final "@BAUD".
std::string comDevicePath(const std::string& portName);
// A source name split at a final "@" followed by digits only: the device and the speed (0 when
// the name fixes none).
struct DeviceAndSpeed {
    std::string device;
    int baud = 0;
};
DeviceAndSpeed splitDeviceSpeed(const std::string& source);
// True for the speeds a serial line can be set to.
bool standardBaud(int baud);
// The speed in baud of a terminal's speed code (B4800 gives 4800); 0 for none.
int baudOf(speed_t speed);

// Why opening or setting up a device failed: the step and the system's error number.
struct ComFailure {
    enum class Step { Open, InUse, Configure } step = Step::Open;
    int error = 0;
};
// The second line of the box of a failed open, for the user: what is wrong with the device and
// what to do (for a permission error, the group that owns the device).
std::string comFailureReason(const std::string& device, const ComFailure& failure);

// Opens a device and sets its line as OPENCOM does, but tells nobody: -1 and the reason on
// failure (nothing stays open then).
int openComDevice(const std::string& device, int baud, int parity, int dataBits, int stopBits,
                  ComFailure* failure = nullptr);

// Opens the port and sets its line. Failures show an information box ("Fallo al abrir Com4:",
// "Fallo al iniciar RAWIR", "Fallo al configurar Com4:", the reason on a second line), leave
// nothing open and return -1. A port already open (here or in another program that locks it)
// cannot be opened again.
int OPENCOM(Messages& messages, int port = 1, int baud = 2400, int parity = 0, int dataBits = 8,
            int stopBits = 0, bool rawInfrared = false);
// True when the whole text was written (the empty text writes nothing: false).
bool COMSEND(int handle, std::string_view text);
// Up to `count` (at most 1024) bytes read within 1000 ms; the empty text when none came.
std::string COMREAD(int handle, int count);
// Switches raw infrared off and closes the handle; failures are ignored. Always true.
bool COMCLOSE(int handle);

// True when the port took the line settings.
bool SETCOMM(int handle, int baud, int parity, int dataBits, int stopBits);
// The line settings SETCOMM writes, applied to a terminal's settings; false for settings that no
// serial line has (a baud rate outside the standard ones, 9 data bits, parity 5...).
bool applyLineSettings(termios& t, int baud, int parity, int dataBits, int stopBits);
// One read of up to `count` (at most 1024) bytes into the start of `buffer` (grown when shorter),
// with the 1000 ms total time-out; the number of bytes read, or -1 when none.
int READCOMM(int handle, std::string& buffer, int count);
// Writes the first `count` bytes of the text (at most its length), waiting until all are sent;
// the number of bytes written, or -1 when none.
int WRITECOMM(int handle, std::string_view text, int count);
// A serial device here has no raw infrared mode: switching it on fails, switching it off succeeds.
bool RAWIRON(int handle);
bool RAWIROFF(int handle);

// Reads what the port holds now, without waiting, appending at most `count` bytes to `into`.
// Returns the number of bytes read, 0 when none is waiting, or -1 when the port failed or hung up
// (nothing more will come).
int readAvailable(int handle, std::string& into, int count);
// Everything the port holds now, appended to `into` without waiting. False when the port failed
// or hung up (a device unplugged); the bytes read before that are in `into`.
bool drainPort(int handle, std::string& into);

}  // namespace zentrav
