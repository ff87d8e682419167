// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/qtplatform.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>

#include "kit/messagebox.h"

namespace zentrav {

namespace {

class QtTimer : public Timer {
public:
    // The QTimer is a child of the owner, so it is destroyed with it. The QPointer then reads null
    // and the wrapper's methods do nothing.
    QtTimer(QObject* owner, int intervalMs, std::function<void()> action) : timer_(new QTimer(owner)) {
        timer_->setInterval(intervalMs);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_, &QTimer::timeout, timer_, [this, action = std::move(action)] { action(); });
    }
    // When the owner has already deleted the timer, this deletes a null pointer, which does
    // nothing.
    ~QtTimer() override { delete timer_.data(); }
    void start() override {
        if (timer_) timer_->start();
    }
    void stop() override {
        if (timer_) timer_->stop();
    }
    bool active() const override { return timer_ && timer_->isActive(); }
    int interval() const override { return timer_ ? timer_->interval() : 0; }

private:
    QPointer<QTimer> timer_;  // deleted with its window when the window goes first
};

}  // namespace

std::unique_ptr<Timer> QtTimerFactory::createTimer(int intervalMs, std::function<void()> action) {
    return std::make_unique<QtTimer>(owner_.data(), intervalMs, std::move(action));
}

void QtPortWaiter::read(int handle, int count, int timeoutMs, Done done) {
    // A new read replaces any earlier one, whose callback is dropped without being called.
    cancel();
    read_ = PendingRead(handle, count);
    done_ = std::move(done);
    deadline_.setSingleShot(true);
    deadline_.setTimerType(Qt::PreciseTimer);
    deadline_.callOnTimeout([this] { finish(); });
    // When the deadline passes, the read finishes with whatever bytes it has by then; a negative
    // timeout counts as zero.
    deadline_.start(std::max(timeoutMs, 0));
    // A negative handle gets no notifier, so only the deadline and the immediate collect can
    // finish such a read.
    if (handle >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(handle, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { collect(); });
    }
    // Bytes already waiting, or a port that has failed, finish the read at once (from the loop).
    QTimer::singleShot(0, &deadline_, [this] { collect(); });
}

void QtPortWaiter::collect() {
    // Only a read still waiting for its callback collects. read_.collect() reports whether the
    // read is complete.
    if (done_ && read_.collect()) finish();
}

void QtPortWaiter::cancel() {
    deadline_.stop();
    QObject::disconnect(&deadline_, nullptr, nullptr, nullptr);
    if (notifier_) {
        // Stop watching before the caller closes the descriptor; the object may be the sender of
        // the signal being handled, so it is deleted from the loop.
        notifier_->setEnabled(false);
        notifier_.release()->deleteLater();
    }
    done_ = nullptr;
    read_ = PendingRead();
}

void QtPortWaiter::finish() {
    if (!done_) return;
    read_.collect();
    // The callback and the bytes are taken out before cancel() clears them. The callback runs
    // last, so it may start a new read on this waiter.
    Done done = std::move(done_);
    std::string bytes = read_.bytes();
    cancel();
    done(std::move(bytes));
}

class QtCursors::MoveWatch : public QObject {
public:
    explicit MoveWatch(QtCursors& owner) : owner_(owner) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::TouchBegin)
            QTimer::singleShot(0, this, [this] { owner_.restore(); });
        return false;
    }

private:
    QtCursors& owner_;
};

QtCursors::~QtCursors() { restore(); }

void QtCursors::setCursor(SystemCursor cursor) {
    const Qt::CursorShape shape = cursor == SystemCursor::Wait ? Qt::WaitCursor : Qt::SizeHorCursor;
    // Once a cursor is shown it is changed rather than set again, so the override stays at one
    // level and one restore removes it.
    if (shown_) {
        QGuiApplication::changeOverrideCursor(QCursor(shape));
    } else {
        QGuiApplication::setOverrideCursor(QCursor(shape));
        shown_ = true;
    }
    if (cursor == SystemCursor::SizeWE && !watch_ && qApp) {
        watch_ = std::make_unique<MoveWatch>(*this);
        qApp->installEventFilter(watch_.get());
    }
}

void QtCursors::restore() {
    if (watch_) {
        if (qApp) qApp->removeEventFilter(watch_.get());
        watch_.release()->deleteLater();
    }
    if (shown_ && qApp) {
        QGuiApplication::restoreOverrideCursor();
        shown_ = false;
    }
}

}  // namespace zentrav
