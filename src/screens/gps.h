// SPDX-License-Identifier: GPL-3.0-or-later
// The GPS screen: the window "Zentrav GPS" with a receiver on a serial port, gpsd or a TCP
// connection. Its values are refreshed as soon as a sentence is decoded, and once a second; a
// status line below the buttons says what the link does, how old the shown fix is and at what
// speed the line runs, and the fields turn grey while they show no live fix. Below it, "LOG"
// switches position logging on and "MARCA" adds a marker with three texts; "CIELO" shows the sky
// and "RUMBO" the path to a target and the square the station stands in. While connected, a fix
// that enters another six-character square (gps/squares.h) sounds once and says so on the status
// line ("Nuevo cuadrado JN00AB").
#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gps/squares.h"

#include "kit/qtplatform.h"

class QCheckBox;

namespace zentrav {

class DropDown;
class Label;
class RumboPanel;
class SkyPanel;
class TGps;
class Timer;
class Window;

// What one GPS window owns for as long as it exists: the port choice, the receiver (whose
// reception timer belongs to the window) and the refresh timer. It lives as a child of its window.
class GpsScreen : public QObject {
    Q_OBJECT
public:
    // Creates the window and its 27 controls (not shown yet).
    GpsScreen();
    ~GpsScreen() override;
    Window& window() { return *window_; }
    TGps& receiver() { return *gps_; }
    Timer* refreshTimer() { return refresh_.get(); }
    const std::string& portChoice() const { return port_; }

    static constexpr int kRefreshMs = 1000;
    // How long the status line tells of a new square: some ten refreshes.
    static constexpr int kNewSquareNoticeMs = 10000;

    // The sound of a new square; QApplication::beep() unless replaced (the tests count it).
    void setSound(std::function<void()> sound) { sound_ = std::move(sound); }

    // The status line's text: the link in words and the line's speed, then the fix's age and what
    // was logged since the window opened.
    std::string statusText() const;
    // True while the fields show a fix that is not live (the link is lost, away, hunting...).
    bool stale() const;

private:
    void createControls();
    void createLogControls();
    void refreshControls();
    void tellLogFailure();
    void askMarker();
    bool closeCheck();

    std::string port_;
    Window* window_;
    // The receiver's platform: its timers belong to the window, its boxes are the program's.
    QtTimerFactory timers_;
    QtPortWaiter waiter_;
    QtCursors cursors_;
    std::unique_ptr<TGps> gps_;
    std::unique_ptr<Timer> refresh_;
    DropDown* ports_ = nullptr;
    Label* status_ = nullptr;
    QCheckBox* log_ = nullptr;
    QPointer<SkyPanel> sky_;  // made at the first CIELO; goes with the window
    QPointer<RumboPanel> rumbo_;  // made at the first RUMBO; goes with the window
    SquareWatch squares_;
    // The square entered last, and when, while the status line tells of it.
    std::optional<std::pair<std::string, std::chrono::steady_clock::time_point>> newSquare_;
    std::function<void()> sound_;
};

// Opens the GPS window and returns true at once; the window then lives on its own events.
bool GPS();

// The refresh action: stops the timer, refreshes every control of the window in creation order,
// starts the timer again. Always true.
bool UPDATECONTROLS(Window& window, Timer& timer);

}  // namespace zentrav
