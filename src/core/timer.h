// SPDX-License-Identifier: GPL-3.0-or-later
// The timers that drive periodic work. The program backs them with window timers on the user
// interface thread; tests step them by hand.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace zentrav {

class Timer {
public:
    virtual ~Timer() = default;
    // Starting a started timer begins a new full interval; a stopped timer never runs its action.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool active() const = 0;
    virtual int interval() const = 0;
};

class TimerFactory {
public:
    virtual ~TimerFactory() = default;
    virtual std::unique_ptr<Timer> createTimer(int intervalMs, std::function<void()> action) = 0;
};

// Timers that fire only when a test says so.
class ManualTimers : public TimerFactory {
public:
    class ManualTimer : public Timer {
    public:
        ManualTimer(ManualTimers& owner, int intervalMs, std::function<void()> action)
            : owner_(owner), interval_(intervalMs), action_(std::move(action)) {}
        ~ManualTimer() override { owner_.forget(this); }
        void start() override {
            active_ = true;
            ++starts_;
        }
        void stop() override { active_ = false; }
        bool active() const override { return active_; }
        int interval() const override { return interval_; }
        int starts() const { return starts_; }
        // Runs the action when the timer is active; false when it is stopped.
        bool fire() {
            if (!active_) return false;
            action_();
            return true;
        }

    private:
        ManualTimers& owner_;
        int interval_;
        std::function<void()> action_;
        bool active_ = false;
        int starts_ = 0;
    };

    std::unique_ptr<Timer> createTimer(int intervalMs, std::function<void()> action) override {
        auto timer = std::make_unique<ManualTimer>(*this, intervalMs, std::move(action));
        timers_.push_back(timer.get());
        return timer;
    }
    // The timers alive now, in creation order.
    const std::vector<ManualTimer*>& timers() const { return timers_; }
    // Fires every active timer once; returns how many ran.
    int fireAll() {
        int n = 0;
        for (ManualTimer* t : std::vector<ManualTimer*>(timers_))
            if (std::find(timers_.begin(), timers_.end(), t) != timers_.end() && t->fire()) ++n;
        return n;
    }

private:
    void forget(ManualTimer* t) { std::erase(timers_, t); }
    std::vector<ManualTimer*> timers_;
};

}  // namespace zentrav
