// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: name, version, program folder and copyright of the run, the settings it
// fixes at start, and the one orderly way out (END).
#pragma once

#include <memory>
#include <string>

namespace zentrav {

class TAppl {
public:
    // Applies the settings of the run (program folder, closing refused, table driver and index
    // rules, confirm mode, date format and epoch, deleted records hidden, Spanish, Latin-1).
    static std::unique_ptr<TAppl> New();

    // Ends the application: closing allowed, "borra.me" erased, the main window asked to close
    // (which takes the menu with it and ends the event loop).
    void END();

    std::string cName;
    std::string cVer;
    std::string cDirLocal;  // the program folder, ending in "/"
    std::string cCpyRght;
    bool lCerrar = false;
};

}  // namespace zentrav
