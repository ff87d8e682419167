#include "app/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>

#include "kit/minimise.h"

namespace zentrav {

MainWindow::MainWindow(const QString& title, std::function<bool()> closeGuard) : closeGuard_(std::move(closeGuard)) {
    setWindowTitle(title);
    resize(kScreenWidth, kScreenHeight);
}

void MainWindow::bringToFront() {
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
        modal->raise();
        modal->activateWindow();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closeGuard_ && !closeGuard_()) {
        event->ignore();
        return;
    }
    event->accept();
    emit closed();
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    closeInsteadOfMinimise(this, event);
}

}  // namespace zentrav
