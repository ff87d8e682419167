// SPDX-License-Identifier: GPL-3.0-or-later
// Answers the modal boxes that the code under test opens: a timer polls for the active modal
// window (kit/screen.h, activeModal: a panel of the pocket screen or a window of its own), records
// its title and text, and presses the named button (or Escape). A test never leaves a box
// unanswered.
#pragma once

#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

class QWidget;

#include <ostream>

// Test failures print Qt texts as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace zentrav::test {

struct SeenBox {
    QString title;
    QString text;
    QStringList buttons;
    QString preset;  // the caption of the button that Enter presses as the box opens, if any
};

class BoxAnswerer {
public:
    // `answers` are the button captions to press in turn ("Aceptar", "Sí", "No"); an empty
    // caption presses Escape. When the answers run out, every further box gets the last one.
    explicit BoxAnswerer(QStringList answers = {QStringLiteral("Aceptar")});
    ~BoxAnswerer();

    // Ignore modal widgets that are not boxes of the code under test (the dialog being tested).
    void ignore(QWidget* widget) { ignored_.push_back(widget); }
    const std::vector<SeenBox>& seen() const { return seen_; }
    // Also write "box: TITLE" to standard error for each box (for tests in a child process).
    void echo() { echo_ = true; }

private:
    void poll();
    QTimer timer_;
    QStringList answers_;
    std::vector<SeenBox> seen_;
    std::vector<QWidget*> ignored_;
    bool echo_ = false;
};

// Sends keys to whatever has the focus, one at a time, letting the event loop run in between as it
// does between a user's keystrokes. "\t" is Tab, "\b" Shift+Tab, "\n" Enter, "\x1b" Escape,
// "\x05" End, "\x7f" Backspace; every other character is typed. False when no control had the
// focus for a key.
bool typeKeys(const QString& keys);

// Processes events until the condition holds or the time is up; returns the condition.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

}  // namespace zentrav::test
