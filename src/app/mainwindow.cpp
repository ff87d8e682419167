// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QShowEvent>
#include <QTimer>

#include "kit/minimise.h"
#include "kit/screen.h"

namespace zentrav {

namespace {
constexpr int kActivationRetryMs = 50;
}

MainWindow::MainWindow(const QString& title, std::function<bool()> closeGuard) : closeGuard_(std::move(closeGuard)) {
    setWindowTitle(title);
    // The pocket screen keeps its size: the screens inside it are laid out for it.
    setFixedSize(kScreenWidth, kScreenHeight);
}

void MainWindow::bringToFront() {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    // A box of a window of its own (no pocket screen) comes back in front of it.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
        modal->raise();
        modal->activateWindow();
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    // The screen takes the keyboard when it appears. Without a window manager an activation asked
    // for before the window is mapped gets lost: ask again once it is on screen.
    activateWindow();
    QTimer::singleShot(kActivationRetryMs, this, [this] {
        if (isVisible() && !isActiveWindow()) activateWindow();
    });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (event->spontaneous() && topPanel()) {
        event->ignore();
        // After this event: the panel's close may ask a question in its own event loop.
        QTimer::singleShot(0, this, [this] { askTopToClose(); });
        return;
    }
    if (closeGuard_ && !closeGuard_()) {
        event->ignore();
        return;
    }
    event->accept();
    emit closed();
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && topPanel()) {
        // The window system's minimise is the user's request. (A minimise set from code would be
        // reported once more by the window system after the window came back, and ask twice.)
        if (!event->spontaneous()) return;
        QTimer::singleShot(0, this, [this] {
            if (!isVisible()) return;  // the program ended meanwhile
            setWindowState(windowState() & ~Qt::WindowMinimized);
            showNormal();
            raise();
            activateWindow();
            askTopToClose();
        });
        return;
    }
    closeInsteadOfMinimise(this, event);
}

void MainWindow::askTopToClose() {
    // A window system may repeat its request (a minimise reported once more by the platform)
    // while the screen in front is answering the first one: it is the same request.
    if (askingTop_) return;
    askingTop_ = true;
    if (QWidget* top = topPanel()) requestClose(top);
    askingTop_ = false;
}

}  // namespace zentrav
