// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QShortcutEvent>
#include <QTimer>

#include "kit/maskededit.h"

namespace zentrav {

namespace {
constexpr const char* kFormProperty = "zentravForm";

// The window losing the focus to another one (a message box, a menu) leaves no control.
bool leavesControl(Qt::FocusReason reason) {
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}
}  // namespace

Form::Form(QWidget* window) : QObject(window), window_(window) {
    window->setProperty(kFormProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    // A tap on the window itself ends the rule of the Tab taken as done, as any tap does.
    window->installEventFilter(this);
}

Form* Form::of(const QWidget* widget) {
    // A window of the kit may be a panel inside the main window: the nearest one that has a form.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* form = qobject_cast<Form*>(w->property(kFormProperty).value<QObject*>())) return form;
        if (w->isWindow()) break;
    }
    return nullptr;
}

void Form::add(QWidget* control, int id, std::function<void()> refresh) {
    entries_.push_back({control, id, std::move(refresh), {}});
    controls_.push_back(control);
    control->installEventFilter(this);
}

QWidget* Form::find(int id) const {
    if (id == kNoId) return nullptr;
    for (const Entry& e : entries_)
        if (e.id == id) return e.control;
    return nullptr;
}

Form::Entry* Form::entryOf(QWidget* control) {
    for (Entry& e : entries_)
        if (e.control == control) return &e;
    return nullptr;
}

void Form::enableWhen(QWidget* control, std::function<bool()> condition) {
    if (Entry* e = entryOf(control)) e->enabled = std::move(condition);
}

void Form::evaluateEnables() {
    for (const Entry& e : entries_)
        if (e.enabled) e.control->setEnabled(e.enabled());
}

void Form::refresh(QWidget* control) {
    // A control re-reads what it shows and is drawn again only when that changed; one that shows
    // nothing of its own (a caption, a button) is drawn when the window system asks for it.
    Entry* e = entryOf(control);
    if (e && e->refresh) e->refresh();
}

void Form::refreshAll() {
    for (QWidget* control : controls_) refresh(control);
}

void Form::onClick(QAbstractButton* button, std::function<void()> action) {
    connect(button, &QAbstractButton::clicked, this, [this, button, action = std::move(action)] {
        // A press that comes while a leaving action waits for its box belongs to no finished entry.
        if (leaving_ > 0) return;
        const int before = refusals_;
        flushLeave();
        if (refusals_ != before) return;
        // A tap or an access key gave the button the focus, and the field left for it put the
        // focus back before the press completed: the press is void.
        if (refused_ && QApplication::focusWidget() == refused_ && !button->hasFocus() &&
            (button->focusPolicy() & Qt::ClickFocus))
            return;
        QPointer<QWidget> window = window_;
        if (action) action();
        if (window && window->isVisible()) evaluateEnables();
    });
}

bool Form::eventFilter(QObject* watched, QEvent* event) {
    if (swallowAdvance(event)) return true;
    if (event->type() == QEvent::Shortcut) return pressByAccessKey(qobject_cast<QAbstractButton*>(watched), event);
    if (event->type() != QEvent::FocusOut || watched == window_) return false;
    auto* control = qobject_cast<QWidget*>(watched);
    const auto* focus = static_cast<QFocusEvent*>(event);
    if (!control || !leavesControl(focus->reason()) || restoring_ || !window_->isVisible()) return false;
    if (control != cancel_) pending_.push_back(control);
    // The focus already sits where it went: on the cancel control the leave waits for the next move.
    if (cancel_ && QApplication::focusWidget() == cancel_) return false;
    scheduleLeave();
    return false;
}

bool Form::swallowAdvance(QEvent* event) {
    if (!advanced_) return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        advanced_ = false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        return plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
    }
    case QEvent::MouseButtonPress:
    case QEvent::Shortcut:
        advanced_ = false;
        return false;
    case QEvent::FocusOut:
        // A box over the window takes the keys meanwhile: what the user presses after it is new.
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason) advanced_ = false;
        return false;
    default:
        return false;
    }
}

bool Form::pressByAccessKey(QAbstractButton* button, QEvent* event) {
    // Two buttons sharing a key: Qt moves the focus between them, as the user expects.
    if (!button || static_cast<QShortcutEvent*>(event)->isAmbiguous() || !button->isEnabled()) return false;
    if ((button->focusPolicy() & Qt::ClickFocus) && !button->hasFocus()) button->setFocus(Qt::ShortcutFocusReason);
    button->click();
    return true;
}

void Form::scheduleLeave() {
    if (scheduled_ || pending_.empty()) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        if (cancel_ && QApplication::focusWidget() == cancel_) return;
        flushLeave();
    });
}

bool Form::flushLeave() {
    while (!pending_.empty()) {
        QPointer<QWidget> control = pending_.front();
        pending_.pop_front();
        if (!control || !window_->isVisible()) continue;
        ++leaving_;
        const bool accepted = leave(control);
        --leaving_;
        if (!accepted) {
            pending_.clear();
            advanced_ = false;
            ++refusals_;
            refused_ = control;
            restoring_ = true;
            // A box shown by the action may have left no window active.
            if (!window_->isActiveWindow()) window_->activateWindow();
            control->setFocus(Qt::OtherFocusReason);
            restoring_ = false;
            if (auto* edit = qobject_cast<MaskedEdit*>(control.data())) edit->enter();
            evaluateEnables();
            return false;
        }
    }
    if (window_->isVisible()) evaluateEnables();
    return true;
}

bool Form::leave(QWidget* control) {
    auto* edit = qobject_cast<MaskedEdit*>(control);
    const bool accepted = edit ? edit->leave() : true;
    if (accepted && refused_ == control) refused_ = nullptr;
    return accepted;
}

void Form::dropLeave() { pending_.clear(); }

}  // namespace zentrav
