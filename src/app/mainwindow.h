// The main window: the pocket "screen" (240 x 320) that owns the menu. It shows nothing of its own,
// refuses to close until the application ends (its close guard), and turns a minimise into a close
// attempt.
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

    // Brings the window to the front, and with it the modal box the user is answering.
    void bringToFront();

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::function<bool()> closeGuard_;
};

}  // namespace zentrav
