// The main menu: the program's home screen for the whole run.
#pragma once

namespace zentrav {

// Shows the menu as a modal dialog owned by the main window; returns when the application ends.
void MNU();

}  // namespace zentrav
