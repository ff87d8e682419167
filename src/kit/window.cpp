#include "kit/window.h"

#include <QCloseEvent>
#include <QTimer>

#include "kit/dialog.h"
#include "kit/units.h"

namespace zentrav {

Window::Window(const QString& title, QWidget* parent) : QWidget(parent, Qt::Window), form_(new Form(this)) {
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

void Window::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        // A minimise is a close request: back to full size and in front first.
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            showNormal();
            raise();
            activateWindow();
            close();
        });
    }
}

}  // namespace zentrav
