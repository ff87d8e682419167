// SPDX-License-Identifier: GPL-3.0-or-later
// The controls of one window or dialog and the rules that tie them together: the control list in
// creation order (ids for lookup), enable conditions, refresh, button actions and the leaving
// actions of edit fields.
//
// Leaving a control. When the focus moves from one control to another of the same window (Tab,
// Enter, a tap, an access key, a filled field), the kit writes a changed field's text back into
// its value and runs the field's leaving action; false puts the focus back into the field. The
// action runs just after the focus change has completed, never inside it, and before the next key
// or button action is handled, so a message box opened by an action is safe: the window losing
// the focus to that box, and the focus put back afterwards, leave no control and run no further
// action. The enable conditions are evaluated after every leave.
//
// The cancel control (the button with the cancel id 2) is a way out, not a step: while the focus
// sits on it, the leaving action of the field it came from waits, and pressing it drops that
// action, so a wrong entry never keeps a user from cancelling.
//
// An access key (Alt and the underlined letter of a button) acts as a tap on its button: the
// button takes the focus first, so the field being edited is left and its leaving action runs
// before the button's action, which it can void by putting the focus back.
//
// A field that moved the focus on by itself (its last position filled) has done what the Tab or
// Enter a user presses next by habit would do: that key, when it comes before any other key or
// tap, is taken as already done.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <deque>
#include <functional>
#include <vector>

class QAbstractButton;

namespace zentrav {

class Form : public QObject {
    Q_OBJECT
public:
    // The form of a top-level window; `window` owns it.
    explicit Form(QWidget* window);
    // The form of the window (or panel) that holds `widget`, or nullptr.
    static Form* of(const QWidget* widget);

    static constexpr int kNoId = -1;
    static constexpr int kCancelId = 2;

    // Registers a control (in creation order). `refresh` re-reads and redraws it; none: redraw.
    void add(QWidget* control, int id, std::function<void()> refresh = {});
    QWidget* find(int id) const;
    const std::vector<QWidget*>& controls() const { return controls_; }

    void enableWhen(QWidget* control, std::function<bool()> condition);
    void evaluateEnables();
    void refresh(QWidget* control);
    void refreshAll();

    // Wires a button: the pending leaving action runs first; when it puts the focus back, the
    // action does not run. Enable conditions are evaluated after the action unless it closed the
    // window.
    void onClick(QAbstractButton* button, std::function<void()> action);
    // Marks the way-out control (see above).
    void setCancelControl(QWidget* control) { cancel_ = control; }

    // Runs the pending leaving actions now; false when one of them put the focus back.
    bool flushLeave();
    // Drops the pending leaving actions (the window closes).
    void dropLeave();
    bool leavePending() const { return !pending_.empty(); }
    // A field moved the focus on by itself: the next Tab or Enter is taken as already done.
    void movedOnByItself() { advanced_ = true; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QWidget* control;
        int id;
        std::function<void()> refresh;
        std::function<bool()> enabled;
    };
    Entry* entryOf(QWidget* control);
    bool swallowAdvance(QEvent* event);
    bool pressByAccessKey(QAbstractButton* button, QEvent* event);
    void scheduleLeave();
    bool leave(QWidget* control);

    QWidget* window_;
    std::vector<Entry> entries_;
    std::vector<QWidget*> controls_;
    std::deque<QPointer<QWidget>> pending_;
    QPointer<QWidget> cancel_;
    bool scheduled_ = false;
    bool advanced_ = false;   // a field moved the focus on by itself, and no key has come since
    int leaving_ = 0;         // leaving actions running now (one may show a box and wait)
    bool restoring_ = false;  // the kit is putting the focus back: no control is being left
    int refusals_ = 0;        // how many leaving actions have put the focus back so far
    QPointer<QWidget> refused_;  // the field whose leaving action put the focus back last
};

}  // namespace zentrav
