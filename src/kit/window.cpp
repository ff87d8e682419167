// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QTimer>

#include "kit/minimise.h"

#include "kit/accessible.h"
#include "kit/dialog.h"
#include "kit/screen.h"
#include "kit/units.h"

namespace zentrav {

namespace {
constexpr int kActivationRetryMs = 50;
}

Window::Window(const QString& title, QWidget* parent) : QWidget(parent, Qt::Window), form_(new Form(this)) {
    installKitAccessibility();
    // On the pocket screen the window covers the screen, as a window of its own does on the device.
    placeOnScreen(this, PanelFrame::Plain);
    setWindowTitle(title);
    setAccessibleName(title);
    setFont(kitFont());
    resize(kScreenWidthPx, kScreenHeightPx);
}

void Window::showWindow() {
    form_->evaluateEnables();
    centreOverScreen(this);
    show();
    raise();
    activateWindow();
    // Without a window manager the activation asked for before the window is mapped gets lost:
    // ask again once it is on screen.
    QTimer::singleShot(kActivationRetryMs, this, [this] {
        if (isVisible() && !isActiveWindow()) {
            raise();
            activateWindow();
        }
    });
    for (QWidget* control : form_->controls())
        if (control->isEnabled() && control->isVisible() && (control->focusPolicy() & Qt::TabFocus)) {
            control->setFocus(Qt::OtherFocusReason);
            break;
        }
}

void Window::closeEvent(QCloseEvent* event) {
    if (closed_) {
        event->accept();
        return;
    }
    if (closeCheck_ && !closeCheck_()) {
        event->ignore();
        return;
    }
    closed_ = true;
    form_->dropLeave();
    event->accept();
    emit closed();
}

void Window::keyPressEvent(QKeyEvent* event) {
    // A push button takes Enter only inside a dialog (its auto-default): here the key comes on to
    // the window, which presses the button that has the focus.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && button && button->isEnabled() &&
        isAncestorOf(button)) {
        button->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Window::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    closeInsteadOfMinimise(this, event);
}

}  // namespace zentrav
