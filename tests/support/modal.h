// SPDX-License-Identifier: GPL-3.0-or-later
// Acts on a modal window that the code under test opens and waits for: a timer polls for the
// active modal window of the given type and hands it, once, to the test's action. A window the
// action leaves open is closed after a while (and reported), so that a test never hangs. A window
// that shows before it is complete (the text viewer shows empty while it reads) is handed over
// only once `ready` holds for it.
//
//   test::WhenShown<AlertBox> answer([](AlertBox& box) { box.buttons()[1]->click(); });
//   EXPECT_EQ(ALERT("Seguro?", {"Si", "No"}), 2);
//   EXPECT_TRUE(answer.ran());
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>

#include "kit/screen.h"

namespace zentrav::test {

template <class Window>
class WhenShown {
public:
    explicit WhenShown(std::function<void(Window&)> action, int leftOpenMs = 5000)
        : action_(std::move(action)), leftOpenMs_(leftOpenMs) {
        QObject::connect(&poll_, &QTimer::timeout, [this] { poll(); });
        poll_.start(10);
    }
    ~WhenShown() { poll_.stop(); }
    WhenShown(const WhenShown&) = delete;
    WhenShown& operator=(const WhenShown&) = delete;

    // Hands the window over only once `ready` holds for it. Call it right after construction.
    void readyWhen(std::function<bool(const Window&)> ready) { ready_ = std::move(ready); }

    bool ran() const { return ran_; }
    // The action returned with its window still open, and the window had to be closed for it.
    bool leftOpen() const { return leftOpen_; }

private:
    void poll() {
        if (ran_) return;
        auto* window = qobject_cast<Window*>(activeModal());
        if (!window || !window->isVisible() || (ready_ && !ready_(*window))) return;
        ran_ = true;
        poll_.stop();
        QPointer<Window> guard = window;
        if (!QTest::qWaitForWindowActive(window)) return;
        if (guard) action_(*window);
        if (!guard || !guard->isVisible()) return;
        QTimer::singleShot(leftOpenMs_, &poll_, [this, guard] {
            if (!guard || !guard->isVisible()) return;
            leftOpen_ = true;
            if (auto* dialog = qobject_cast<QDialog*>(guard.data()))
                dialog->done(QDialog::Rejected);
            else
                guard->close();
        });
    }

    QTimer poll_;
    std::function<void(Window&)> action_;
    std::function<bool(const Window&)> ready_;
    int leftOpenMs_;
    bool ran_ = false;
    bool leftOpen_ = false;
};

}  // namespace zentrav::test
