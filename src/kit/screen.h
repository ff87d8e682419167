// SPDX-License-Identifier: GPL-3.0-or-later
// The pocket screen. The program's main window is the 240 x 320 screen of the pocket device, and
// every window of the kit (the dialogs, the boxes, the windows built in code) shows inside it as a
// panel, as it does on the device: centred on the screen (or covering it), moving with it, and
// framed by the kit (a box's title bar with its close box) instead of the window manager, which
// frames only the main window.
//
//   +--------------------------+   the main window (framed by the window manager)
//   |  menu (a panel)          |
//   |   +------------------+   |
//   |   |## Sobre Zentrav [x]  |   a box: title bar and border drawn by the kit
//   |   |   ...            |   |
//   |   +------------------+   |
//   +--------------------------+
//
// The panels shown form a stack, in the order they were shown. Only the panel on top takes input:
// the panels under it are disabled (and drawn dimmed, their title bars grey), and each keeps the
// control that had the focus, which gets it back when the panels above it have closed. A modal
// panel's caller waits in the panel's own event loop until it closes; a modeless one (a window
// built in code) returns at once and covers the screen.
//
// Moving the focus into a panel that opens, and back into the one below when it closes, is not
// leaving a control: it happens with the focus reason of a window change (kit/form.h).
//
// Without a pocket screen (kitSettings().screen unset: tests of a single dialog, tools) every
// window of the kit stays a window of its own.
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace zentrav {

enum class PanelFrame {
    Plain,     // no title bar: the panel draws its own frame, or covers the screen
    TitleBar,  // the title bar of a box (the window's title, a close box) and a thin border
};

// Height of a box's title bar, and the width of the border around a box, in pixels.
constexpr int kTitleBarPx = 18;
constexpr int kBorderPx = 1;

// Makes `window` a panel of the pocket screen, when there is one. Call it from the window's
// constructor once its window flags are set, before its controls are made.
void placeOnScreen(QWidget* window, PanelFrame frame);

// Makes `panel` (a window of its own, made over `over`) a box of the pocket screen over `over`,
// titled `title` for the user and for screen readers, in the kit's font, of the given size, and
// gone when `over` goes (on the pocket screen `over` no longer owns it).
void makePanelOver(QWidget* panel, QWidget* over, const QString& title, QSize size);

// The pocket screen, or nullptr.
QWidget* pocketScreen();
bool isPanel(const QWidget* widget);

// The panel on top (the one that takes input), or nullptr.
QWidget* topPanel();
// The window the user must answer first: the topmost modal panel; without a pocket screen, Qt's
// active modal window. Nullptr when there is none.
QWidget* activeModal();

// Centres a window on the pocket screen, its frame included (a window of its own: on the primary
// screen).
void centreOverScreen(QWidget* window);
// Places a window with the top-left corner of its frame at `at`, counted from the top-left corner
// of the pocket screen.
void placeOnScreenAt(QWidget* window, const QPoint& at);
// The rectangle a panel covers with its frame, in the pocket screen's coordinates.
QRect panelFrameGeometry(const QWidget* panel);

// Asks a window to close as the user's close request does (a box's close box, the window system's
// close of the main window): its close checks run and may keep it open.
void requestClose(QWidget* window);
// True while requestClose() is closing `window`: the close comes from the user.
bool closeRequestedByUser(const QWidget* window);

}  // namespace zentrav
