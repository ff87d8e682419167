// SPDX-License-Identifier: GPL-3.0-or-later
// Text to the printer port: the device named by the environment variable ZENTRAV_PRINTER.
//
// The device is opened for writing only, never created, and not shared (an exclusive lock keeps a
// second writer out). It must already be ready to take bytes: a named pipe without a reader, for
// instance, counts as a port that cannot be opened rather than one that holds the program waiting.
#pragma once

#include <functional>
#include <string_view>

namespace zentrav {

class Messages;

constexpr const char* kPrinterVariable = "ZENTRAV_PRINTER";
// The printer takes a breath after every 26 lines: 6000 ms once the 26th carriage return is out.
constexpr int kLinesPerPause = 26;
constexpr int kPrinterPauseMs = 6000;
// What ends every text: 64 bytes of value 27 (ESC).
constexpr int kTrailerBytes = 64;
constexpr unsigned char kTrailerByte = 27;

// The pause between blocks of lines; the program pauses with SLEEP, tests record the calls.
using PrinterPause = std::function<void(int milliseconds)>;

// Sends the text to the printer port one byte per write, pausing after every 26th carriage return
// (byte 13), then writes the 64 closing bytes and closes the port. Failed writes are ignored.
// When the port cannot be opened it shows the stop box "No pudo abrise el puerto de impresora"
// (title "Stop") and sends nothing.
void SENDTEXT(std::string_view text, Messages& messages, const PrinterPause& pause = {});

}  // namespace zentrav
