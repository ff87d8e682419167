// SPDX-License-Identifier: GPL-3.0-or-later
// An edit field bound to a value through a picture mask (kit/editmask.h).
//
// It shows the value through the picture ("999" shows 39 as " 39"; a number that does not fit
// shows asterisks), takes typed characters by the picture's rules in overwrite mode, beeps for a
// refused one, and:
//   - the first character typed after the field gains the focus clears the old text and starts the
//     new one at the first position (cursor keys and erasing first keep it); typing over a
//     selection (a double click, Ctrl+A) replaces it, and Delete or Backspace clear it;
//   - Enter and Tab move to the next control, Shift+Tab to the previous one; filling the last
//     position moves on as Enter would, unless confirm mode is on (kitSettings());
//   - on leaving (kit/form.h) a text the user changed goes back into the value (numbers through
//     VAL), the field shows the value again through the picture, and the leaving action runs.
#pragma once

#include <QLineEdit>
#include <functional>
#include <string>

#include "core/number.h"
#include "kit/editmask.h"

namespace zentrav {

class MaskedEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MaskedEdit(QWidget* parent = nullptr);

    // Binds the field: `read` gives the value's text as the field shows it, `write` takes the
    // text the user typed. A field without `write` only shows its value.
    void bind(const std::string& picture, std::function<std::string()> read,
              std::function<void(const std::string&)> write = {});
    // A number shown through a numeric picture and read back with VAL.
    void bindNumber(Number& value, const std::string& picture);
    // A field that only shows a text as it stands (read-only, no picture of its own).
    void bindDisplay(std::function<std::string()> read) { bind(std::string(), std::move(read)); }
    // A text shown as it stands through a text picture ("!!99!!").
    void bindText(std::string& value, const std::string& picture);

    // The leaving action: false puts the focus back into the field.
    void onLeave(std::function<bool()> action) { leaveAction_ = std::move(action); }

    // Re-reads the value and shows it through the picture.
    void refresh();

    // The bound value as the field shows it, and a new value given as text (it goes through the
    // binding as typed text would; a field that only shows its value keeps it). Neither redraws:
    // refresh() does.
    std::string varGet() const { return read_ ? read_() : text_; }
    void varPut(const std::string& text) {
        if (write_) write_(text);
    }
    bool bound() const { return static_cast<bool>(read_); }
    // Bound to a value it only shows: nothing typed goes back (a read-out).
    bool displayOnly() const { return read_ && !write_; }

    // The field's text in the program's character set, and whether the user has changed it since
    // the field was entered.
    std::string bytes() const { return text_; }
    bool changed() const { return changed_; }
    // Whether the text is the user's own: changed by typing since the field last showed its value
    // (a refresh) or since its leaving action last accepted it. A leaving action that only matters
    // for a new entry asks this.
    bool userChanged() const { return edited_; }
    const EditMask& mask() const { return mask_; }

    // Called by the form when the focus leaves the field: the changed text goes back into the
    // value, the value is shown again, the leaving action runs; returns its answer.
    bool leave();
    // The field is entered afresh (the focus came from another control, or was put back).
    void enter();

signals:
    // A typed character was refused (the field beeps).
    void refused();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void typeText(const QString& typed);
    void eraseSelection();
    void show(int cursor);
    void moveOn();
    void refuse();

    EditMask mask_{"XXXXXXXXXX"};
    std::function<std::string()> read_;
    std::function<void(const std::string&)> write_;
    std::function<bool()> leaveAction_;
    std::string text_;
    bool clearOnType_ = false;
    bool changed_ = false;
    bool edited_ = false;
    bool entered_ = false;  // the user is in the field (a box over the window does not end it)
};

}  // namespace zentrav
