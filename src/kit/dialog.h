// SPDX-License-Identifier: GPL-3.0-or-later
// A modal dialog built from a named template (kit/dialogtemplate.h): its controls are created in
// template order (which is the tab order), placed at the program's one scale of dialog units
// (kit/units.h), and reached by id. The dialog is a panel of the pocket screen (kit/screen.h),
// centred on it.
//
//   Dialog dlg("CALDISRUM");
//   dlg.edit(4001)->bindText(start, "!!99!!");
//   dlg.edit(4001)->onLeave([&] { return CHKLOC(...); });
//   dlg.onClick(1, [&] { compute(); });
//   dlg.run();
//
// The cancel command (the template's button with id 2, the Escape key, the window's close
// request) closes the dialog, after the close check when there is one; a template button with
// id 1 and no action only takes the focus. A request to minimise the dialog is a close request.
#pragma once

#include <QDialog>
#include <QFont>
#include <functional>
#include <vector>

#include "kit/dialogtemplate.h"
#include "kit/screen.h"

class QPushButton;

namespace zentrav {

class Form;
class GroupFrame;
class Label;
class MaskedEdit;
class Picture;

// The font of every kit window: the templates' 8-point system font at the program's scale.
QFont kitFont();

class Dialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kOkId = 1;
    static constexpr int kCancelId = 2;

    // `owner` defaults to the window active at that moment.
    explicit Dialog(const QString& templateName, QWidget* owner = nullptr);
    // A dialog built in code: its size in pixels, a title bar with `title`, controls added with
    // addControl.
    Dialog(const QString& title, const QSize& pixels, QWidget* owner);

    // Adds a control built in code, placed in pixels, after those of the template (it comes last
    // in the control list and the tab order).
    template <class W>
    W* addControl(W* control, int id, const QRect& pixels, std::function<void()> refresh = {}) {
        placeControl(control, id, pixels, std::move(refresh));
        return control;
    }
    ~Dialog() override;

    Form& form() { return *form_; }
    const DialogTemplate& layout() const { return template_; }

    // Controls by id; an id the template does not hold, or of another kind, throws RuntimeError.
    MaskedEdit* edit(int id) const;
    Label* label(int id) const;
    QPushButton* button(int id) const;
    GroupFrame* group(int id) const;
    Picture* picture(int id) const;

    // Runs once, when the dialog has been created and before it is first shown.
    void onStart(std::function<void()> action) { startActions_.push_back(std::move(action)); }
    // Consulted on every close attempt; false keeps the dialog open.
    void onCloseCheck(std::function<bool()> check) { closeCheck_ = std::move(check); }
    // A tap on the dialog itself (its background, or a static text, which lets taps through).
    void onTap(std::function<void()> action) { tapAction_ = std::move(action); }
    // A button's action (kit/form.h: a pending leaving action runs first).
    void onClick(int id, std::function<void()> action);

    // Shows the dialog modal and centred; returns when it has closed.
    int run();
    // Shows it modal without waiting (tests, pictures).
    void open() override;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setUp(Qt::WindowFlags flags, const QSize& pixels);
    void placeControl(QWidget* control, int id, const QRect& pixels, std::function<void()> refresh);
    QWidget* control(int id, const char* kind) const;
    void start();

    DialogTemplate template_;
    Form* form_;
    std::vector<std::function<void()>> startActions_;
    std::function<bool()> closeCheck_;
    std::function<void()> tapAction_;
    bool started_ = false;
    bool centred_ = false;
};

}  // namespace zentrav
