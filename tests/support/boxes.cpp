// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "kit/messagebox.h"
#include "kit/screen.h"

#include <algorithm>
#include <cstdio>

namespace zentrav::test {

BoxAnswerer::BoxAnswerer(QStringList answers) : answers_(std::move(answers)) {
    // The timer fires every 10 ms from the event loop, so boxes are answered only while that loop
    // runs, as inside a modal box's own loop.
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start(10);
}

BoxAnswerer::~BoxAnswerer() { timer_.stop(); }

void BoxAnswerer::poll() {
    QWidget* modal = activeModal();
    // Hidden windows and widgets passed to ignore() are left alone, so no answer is spent on them.
    if (!modal || !modal->isVisible() || std::find(ignored_.begin(), ignored_.end(), modal) != ignored_.end()) return;
    SeenBox box;
    box.title = modal->windowTitle();
    // The box kind and QMessageBox give text, button captions and default button; any other modal
    // window's text is every QLabel's text joined together.
    if (auto* mb = qobject_cast<MessageBox*>(modal)) {
        box.text = mb->text();
        for (QAbstractButton* b : mb->buttons()) box.buttons << b->text();
        if (mb->defaultButton()) box.preset = mb->defaultButton()->text();
    } else if (auto* qmb = qobject_cast<QMessageBox*>(modal)) {
        box.text = qmb->text();
        for (QAbstractButton* b : qmb->buttons()) box.buttons << b->text();
        if (qmb->defaultButton()) box.preset = qmb->defaultButton()->text();
    } else {
        for (QLabel* l : modal->findChildren<QLabel*>()) box.text += l->text();
    }
    // Answers are taken in turn while more than one remains; the last is kept for every later box.
    // For {"Sí", "No"}, the first box gets "Sí" and every one after it "No".
    const QString answer = answers_.isEmpty() ? QString() : answers_.size() > 1 ? answers_.takeFirst() : answers_.first();
    if (echo_) std::fprintf(stderr, "box: %s\n", box.title.toUtf8().constData());
    seen_.push_back(box);
    if (answer.isEmpty()) {
        QTest::keyClick(modal, Qt::Key_Escape);
        return;
    }
    // The button is found by exact caption among all descendants; when none matches, Escape closes
    // the box.
    for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
        if (b->text() == answer) {
            b->click();
            return;
        }
    QTest::keyClick(modal, Qt::Key_Escape);
}

bool typeKeys(const QString& keys) {
    for (const QChar ch : keys) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus) return false;
        switch (ch.unicode()) {
        case '\t': QTest::keyClick(focus, Qt::Key_Tab); break;
        case '\b': QTest::keyClick(focus, Qt::Key_Backtab, Qt::ShiftModifier); break;
        case '\n': QTest::keyClick(focus, Qt::Key_Return); break;
        case 0x1b: QTest::keyClick(focus, Qt::Key_Escape); break;
        case 0x05: QTest::keyClick(focus, Qt::Key_End); break;
        case 0x7f: QTest::keyClick(focus, Qt::Key_Backspace); break;
        default: QTest::keyClicks(focus, QString(ch)); break;
        }
        // Processing events after each key lets a focus change take effect, so the next key goes
        // to the new focus widget.
        QApplication::processEvents();
    }
    return true;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // The condition is checked before any waiting, so one that already holds returns true at once,
    // even with a time-out of 0.
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(5);
    }
    return true;
}

}  // namespace zentrav::test
