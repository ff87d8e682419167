// SPDX-License-Identifier: GPL-3.0-or-later
// Settings of the user interface kit that hold for the whole run. The program fills them at start;
// the kit reads them and never reaches up into the program.
#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

namespace zentrav {

struct KitSettings {
    // With confirm mode off, filling the last position of an edit field moves the focus on as
    // Enter would.
    bool confirmMode = false;
    // The pocket screen: the main window, inside which every window of the kit shows as a panel
    // (kit/screen.h). None: each window of the kit is a window of its own.
    QPointer<QWidget> screen;
    // The title of a choice box that names none (the program's name and global version).
    std::string defaultBoxTitle;
    // The application's name and version: the title of the box that says a long process ended.
    std::string applicationTitle;
};

KitSettings& kitSettings();

}  // namespace zentrav
