// The serial port layer: open a numbered port with its line settings, read a block, write a text,
// close. A handle is the port's file descriptor; -1 means that no port was opened. Each
// operation reports failure by its return value; only OPENCOM tells the user, with a box.
//
// Port names are "Com" + number + ":" (Com4:, Com12:). "ComN:" is the device named by the
// environment variable ZENTRAV_COMN (ZENTRAV_COM4=/dev/ttyACM0), else /dev/ttyS(N-1).
//
// Line settings written by SETCOMM (everything else the port had is kept):
//   baud rate, data bits (5-8), parity (0 none, 1 odd, 2 even, 3 mark, 4 space) with input parity
//   checking on, stop bits (0 one, 1 one and a half, only with 5 data bits, 2 two), raw bytes
//   (NUL and every other byte delivered as received), no flow control of any kind, DTR and RTS off.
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
// The device that stands for a port name "ComN:"; the empty text for a name of another shape.
std::string comDevicePath(const std::string& portName);

// Opens the port and sets its line. Failures show an information box ("Fallo al abrir Com4:",
// "Fallo al iniciar RAWIR", "Fallo al configurar Com4:"), leave nothing open and return -1.
// A port already open (here or in another program that locks it) cannot be opened again.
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

}  // namespace zentrav
