// SPDX-License-Identifier: GPL-3.0-or-later
// A window built in code (not modal): controls placed in pixels and kept in creation order, a close
// check, the kit's enable conditions, and a minimise turned into a close request. Its default size
// is the pocket screen, which it covers as a panel (kit/screen.h). Enter on a focused button
// presses it, as Space does and as it does in a dialog.
//
//   auto* w = new Window("Zentrav GPS");
//   w->addControl(new Label, Form::kNoId, {5, 5, 53, 20});
//   w->onCloseCheck([&] { ...; return true; });
//   w->showWindow();
#pragma once

#include <QWidget>
#include <functional>

#include "kit/form.h"

namespace zentrav {

class Window : public QWidget {
    Q_OBJECT
public:
    explicit Window(const QString& title, QWidget* parent = nullptr);

    Form& form() { return *form_; }

    template <class W>
    W* addControl(W* control, int id, const QRect& pixels, std::function<void()> refresh = {}) {
        control->setParent(this);
        control->setGeometry(pixels);
        form_->add(control, id, std::move(refresh));
        return control;
    }
    // Consulted whenever the window is about to close; false keeps it open.
    void onCloseCheck(std::function<bool()> check) { closeCheck_ = std::move(check); }

    // Evaluates the enable conditions, shows the window and puts the focus on the first control
    // that can take it.
    void showWindow();

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Form* form_;
    std::function<bool()> closeCheck_;
    bool closed_ = false;
};

}  // namespace zentrav
