// The GPS screen: the window "Zentrav GPS" with a receiver on a serial port, its values refreshed
// once a second.
#pragma once

#include <QObject>
#include <memory>
#include <string>

#include "gps/tgps.h"
#include "kit/qtplatform.h"

namespace zentrav {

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

private:
    void createControls();
    bool closeCheck();

    std::string port_;
    Window* window_;
    QtGpsPlatform platform_;
    std::unique_ptr<TGps> gps_;
    std::unique_ptr<Timer> refresh_;
};

// Opens the GPS window and returns true at once; the window then lives on its own events.
bool GPS();

// The refresh action: stops the timer, refreshes every control of the window in creation order,
// starts the timer again. Always true.
bool UPDATECONTROLS(Window& window, Timer& timer);

}  // namespace zentrav
