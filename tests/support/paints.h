// SPDX-License-Identifier: GPL-3.0-or-later
// Counts the paint events of the widgets it is installed on (installEventFilter).
#pragma once

#include <QEvent>
#include <QObject>

namespace zentrav::test {

class Paints : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

}  // namespace zentrav::test
