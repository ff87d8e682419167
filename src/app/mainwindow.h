// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the pocket screen (240 x 320). Every screen of the program shows inside it, as a
// panel of the kit (kit/screen.h); the window manager frames only this window. It shows nothing of
// its own and refuses to close until the application ends (its close guard).
//
// The window system's requests to close or minimise it are the user's requests to the screen in
// front, as on the pocket device: they go to the panel on top (the menu asks "Terminar
// Aplicacion", a box or the GPS screen closes), which may refuse. With no panel shown, the close
// guard answers; a minimise first brings the window back.
#pragma once

#include <QWidget>
#include <functional>

namespace zentrav {

class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kScreenWidth = 240;
    static constexpr int kScreenHeight = 320;

    MainWindow(const QString& title, std::function<bool()> closeGuard);

    // Brings the window to the front, with the screen on top of it.
    void bringToFront();

signals:
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void askTopToClose();

    std::function<bool()> closeGuard_;
    bool askingTop_ = false;
};

}  // namespace zentrav
