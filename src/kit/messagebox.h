// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes of the program: modal, with the icon of their kind, the text and the title, and
// Spanish buttons ("Aceptar"; "Sí" and "No" with No the default). A box is sized for the pocket
// screen: it grows with its text up to the width of the screen, wraps the text (a word too long
// for a line breaks where it must), and a text taller than the screen scrolls.
#pragma once

#include <QDialog>
#include <vector>

#include "core/messages.h"

class QPushButton;
class QLabel;

namespace zentrav {

class MessageBox : public QDialog {
    Q_OBJECT
public:
    // `text` and `title` are in the program's character set. `owner`: the window active now.
    MessageBox(BoxKind kind, const std::string& text, const std::string& title, QWidget* owner = nullptr);

    BoxKind kind() const { return kind_; }
    QString text() const;
    const std::vector<QPushButton*>& buttons() const { return buttons_; }
    QPushButton* defaultButton() const { return default_; }
    // The button that closed the box, or nullptr (Escape, the title-bar close).
    QPushButton* clickedButton() const { return clicked_; }
    // A question answered Yes.
    bool answeredYes() const { return yes_ && clicked_ == yes_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    BoxKind kind_;
    QLabel* text_ = nullptr;
    std::vector<QPushButton*> buttons_;
    QPushButton* default_ = nullptr;
    QPushButton* yes_ = nullptr;
    QPushButton* clicked_ = nullptr;
};

class QtMessages : public Messages {
public:
    bool show(BoxKind kind, const std::string& text, const std::string& title) override;
};

// The program's one instance of the interface, for core routines that show boxes.
Messages& programMessages();

// Shows a box and waits for the answer; true when a question is answered Yes.
bool showMessageBox(BoxKind kind, const std::string& text, const std::string& title, QWidget* owner = nullptr);

}  // namespace zentrav
