// SPDX-License-Identifier: GPL-3.0-or-later
// The program's backing of the core's platform interfaces on the user-interface thread: window
// timers (QTimer), the wait for a port's bytes watched from the event loop (QSocketNotifier on the
// port's descriptor and a QTimer for the time-out), and the system cursors (override cursors).
#pragma once

#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>

#include "core/timer.h"
#include "platform/cursor.h"
#include "serial/portwait.h"

namespace zentrav {

// Timers owned by a window: they never run after the window is gone.
class QtTimerFactory : public TimerFactory {
public:
    explicit QtTimerFactory(QObject* owner = nullptr) : owner_(owner) {}
    std::unique_ptr<Timer> createTimer(int intervalMs, std::function<void()> action) override;

private:
    QPointer<QObject> owner_;
};

// The read waits in the event loop: the port's descriptor is watched for bytes, the time-out is a
// single-shot timer, and the completion runs from the loop once the count has arrived, the port
// has hung up, or the time is up. The loop goes on serving the windows meanwhile.
class QtPortWaiter : public PortWaiter {
public:
    QtPortWaiter() = default;
    ~QtPortWaiter() override { cancel(); }
    void read(int handle, int count, int timeoutMs, Done done) override;
    void cancel() override;
    bool pending() const override { return static_cast<bool>(done_); }

private:
    void collect();
    void finish();
    PendingRead read_;
    Done done_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer deadline_;
};

// The system cursors as override cursors of the whole program. The wait cursor stays until another
// replaces it; the west-east cursor is shown until the pointer next moves, as a cursor set by a
// program is replaced by the window's own at the next move.
class QtCursors : public Cursors {
public:
    QtCursors() = default;
    ~QtCursors() override;
    void setCursor(SystemCursor cursor) override;

private:
    class MoveWatch;
    void restore();
    bool shown_ = false;
    std::unique_ptr<QObject> watch_;  // a MoveWatch while the west-east cursor is shown
};

}  // namespace zentrav
