// SPDX-License-Identifier: GPL-3.0-or-later
// A drawing rendered to PNG by Qt's painter on its offscreen platform. The painter lives in a
// module of its own (zentrav-png.so, built with the program's GUI) that is loaded only when a PNG
// is asked for, so that the command-line companion itself links no Qt and starts without it.
//
// The module is looked for beside the running program (a build folder), then in the program's
// library folder of an installation (../lib/zentrav from the program's own folder).
#pragma once

#include <string>

#include "track/drawing.h"

namespace zentrav {

// The PNG file's bytes. RuntimeError when the module is missing (a build without the GUI) or the
// painter fails.
std::string renderPng(const Drawing& drawing);

// What the module exports, by this name, with C linkage: true with the PNG's bytes in `png`, or
// false with a message in `error`.
using RenderPngFunction = bool (*)(const Drawing* drawing, std::string* png, std::string* error);
inline constexpr const char* kRenderPngSymbol = "zentravRenderPng";
inline constexpr const char* kPngModuleFile = "zentrav-png.so";

}  // namespace zentrav
