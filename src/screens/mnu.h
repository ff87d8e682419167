// SPDX-License-Identifier: GPL-3.0-or-later
// The main menu: the program's home screen for the whole run, with the three features, the exit
// and the icon strip (exit, About box, power status).
#pragma once

#include <memory>
#include <vector>

class QPushButton;

namespace zentrav {

class Dialog;
class GroupFrame;

// The menu dialog over template "MNU", owned by the main window, labelled and wired.
class Menu {
public:
    Menu();
    ~Menu();
    Dialog& dialog() { return *dialog_; }
    // The six buttons 4001 to 4006, in id order.
    const std::vector<QPushButton*>& buttons() const { return aBtn_; }
    // The icon strip: exit, About, power status, and the disabled panel behind them.
    const std::vector<QPushButton*>& icons() const { return icons_; }

private:
    std::unique_ptr<Dialog> dialog_;
    std::vector<QPushButton*> aBtn_;
    std::vector<QPushButton*> icons_;
};

// Shows the menu as a modal dialog owned by the main window; returns when the application ends.
void MNU();

// The icon strip of the menu dialog, placed in pixels: the icons `FIN`, `AYUDA`, `PWR` and the
// disabled bordered panel behind them. Returns the four buttons in that order.
std::vector<QPushButton*> INIBTN(Dialog& menu);

// Captions and actions of the menu: "Menu Principal", "Lat,Lon", "Rumbo", "GPS", the two hidden
// slots and "SALIR"; the up arrow on "Lat,Lon" goes to "SALIR".
void MNUPRI(const std::vector<QPushButton*>& buttons, GroupFrame* group);

// The menu's close handler: asks "Terminar Aplicacion" (No preselected) and ends the application
// on Yes. Always false: the menu itself never closes.
bool CTRLESC(const std::vector<QPushButton*>& buttons, GroupFrame* group);

}  // namespace zentrav
