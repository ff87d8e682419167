// SPDX-License-Identifier: GPL-3.0-or-later
// The program-wide variables, created by MAIN before anything else and read for the whole run.
#pragma once

#include <string>

class QWidget;

namespace zentrav {

class TAppl;

extern TAppl* OAPPL;            // the application object
extern QWidget* OWND;           // the main window, owner of the menu
extern std::string CAPLICACION; // "Zentrav": with CVERSION, the default title of the choice box
extern std::string CVERSION;    // "8.8.0"

}  // namespace zentrav
