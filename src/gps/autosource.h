// SPDX-License-Identifier: GPL-3.0-or-later
// The automatic choice of a receiver, for the port "COM4" when nothing names its source: a user
// plugs in a receiver, or has gpsd running, and taps CONECTAR.
//
//   1. gpsd on localhost:2947 that serves a receiver (it answers "?DEVICES;" with at least one
//      device) is read through gpsd, sharing the receiver with every other client;
//   2. otherwise each serial device is tried in turn: the one kept last time first, then those
//      under /dev/serial/by-id, then /dev/ttyACM*, then /dev/ttyUSB*; devices the user may not open
//      are passed over, and so is one that another program holds (the status says so). The first
//      that delivers a sentence whose checksum passes, at whatever speed, is kept, and remembered
//      for next time in the settings file ([ports] last and lastspeed).
//
// Nothing of this waits: gpsd is asked over a connection under way, and each device is judged as
// its bytes come (gps/serialline.h). ZENTRAV_GPSD (HOST:PORT) and ZENTRAV_DEVICES (a folder in
// place of /dev) point the search elsewhere, for tests and unusual systems.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gps/source.h"

namespace zentrav {

constexpr int kAutomaticPort = 4;       // the list's preset item, "COM4"
constexpr int kGpsdProbeMs = 1500;      // gpsd has this long to say which receivers it serves
constexpr int kQuietDeviceMs = 2500;    // a device that says nothing at all for this long is no receiver
constexpr int kProbeTurnMs = 250;       // how often a device being judged is looked at when it is silent

// The serial devices to try, in order, without repeats (a name under by-id and the device it
// leads to are one): `last` first when it exists, then `root`/serial/by-id/*, `root`/ttyACM*,
// `root`/ttyUSB*, each group in natural order (ttyACM2 before ttyACM10).
std::vector<std::string> serialCandidates(const std::string& root, const std::string& last);

// The device paths in gpsd's answer to "?DEVICES;" (a DEVICES object), in its order.
std::vector<std::string> gpsdDevicePaths(std::string_view line);

std::unique_ptr<GpsSource> openAutomaticSource();

}  // namespace zentrav
