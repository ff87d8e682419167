// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader reads of the kit's windows and controls (Qt exposes it over AT-SPI on
// Linux), so that a user who cannot see the screen can read and drive every screen:
//
// - A panel (a dialog, a window built in code, a message box) is read by what the user sees: its
//   title, or, without a title bar, the name its template gives it. Its controls are read in the
//   order of the control list. A control the program hid (an empty slot of a template) and a
//   control that is only drawn (a frame without a title, the panel behind the menu's icons) are
//   not read at all.
// - A label is read by its name, the text it shows being the text a reader reads; a label without
//   a name is read by its text. A live label (a status line) is a status bar, the polite live
//   region of ARIA: readers are told of its new text when its news changes (the link's state),
//   not at every redraw (a counter of seconds).
// - A field that only shows a value (bound without a way back) is a read-only text, also while
//   the kit draws it disabled: a reader reads its value, not "unavailable", and it takes no focus.
// - A picture is an image named by what it shows; a box's title bar is read by its title.
#pragma once

class QWidget;

namespace zentrav {

// Installs the kit's accessible interfaces, once; every control of the kit calls it when it is
// made, before Qt is asked for its interface.
void installKitAccessibility();

// A control that is only drawn: readers pass over it.
void hideFromReaders(QWidget* control);

}  // namespace zentrav
