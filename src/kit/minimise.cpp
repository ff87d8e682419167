// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/minimise.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "kit/screen.h"

namespace zentrav {

void closeInsteadOfMinimise(QWidget* window, QEvent* event) {
    if (event->type() != QEvent::WindowStateChange || !window->isMinimized()) return;
    QTimer::singleShot(0, window, [window] {
        // A window closed meanwhile stays closed.
        if (!window->isVisible()) return;
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->showNormal();
        window->raise();
        window->activateWindow();
        // A box the user is answering comes back in front of the window.
        if (QWidget* modal = activeModal(); modal && modal != window) {
            modal->raise();
            modal->activateWindow();
        }
        window->close();
    });
}

}  // namespace zentrav
