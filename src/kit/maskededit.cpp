// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/maskededit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include "kit/accessible.h"
#include "kit/form.h"
#include "kit/qtext.h"
#include "kit/settings.h"

namespace zentrav {

MaskedEdit::MaskedEdit(QWidget* parent) : QLineEdit(parent) {
    installKitAccessibility();
    // Typing goes through the picture only: no context menu, no dropping, no undo of its own.
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setDragEnabled(false);
    // Every refusal goes through refuse(), so a character outside the character set and one the
    // picture refuses both beep through this one connection.
    connect(this, &MaskedEdit::refused, [] { QApplication::beep(); });
    // A disabled field still shows its value to be read: dark text on the window's colour.
    QPalette p = palette();
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(64, 64, 64));
    p.setColor(QPalette::Disabled, QPalette::Base, p.color(QPalette::Active, QPalette::Window));
    setPalette(p);
}

void MaskedEdit::bind(const std::string& picture, std::function<std::string()> read,
                      std::function<void(const std::string&)> write) {
    mask_ = EditMask(picture);
    read_ = std::move(read);
    write_ = std::move(write);
    // A binding without a writer makes the field read-only: typeText and keyPressEvent then take
    // no typing, and enter() never arms the clearing of the old text.
    setReadOnly(!write_);
    refresh();
}

void MaskedEdit::bindNumber(Number& value, const std::string& picture) {
    // Both lambdas hold the Number by reference, so it must outlive the field. The reader formats
    // the value anew on each read, so a refresh shows changes made to it elsewhere.
    bind(
        picture, [&value, picture] { return fixedFormat(value.value(), picture); },
        [&value](const std::string& typed) { value = VAL(typed); });
}

void MaskedEdit::bindText(std::string& value, const std::string& picture) {
    // The shown text is padded on the right to the picture's length.
    const std::size_t width = picture.size();
    bind(
        picture, [&value, width] { return padRight(value, width); },
        [&value](const std::string& typed) { value = typed; });
}

void MaskedEdit::refresh() {
    // A refresh drops any typing not yet written back: the text is read anew and both change flags
    // are cleared, so a later leave() writes nothing. The cursor moves to the first editable
    // position only while the field has the focus.
    text_ = read_ ? read_() : std::string();
    changed_ = false;
    edited_ = false;
    show(hasFocus() ? mask_.first() : 0);
}

void MaskedEdit::show(int cursor) {
    // A field shown again with the same text is not drawn again.
    const QString shown = qs(text_);
    if (text() != shown) setText(shown);
    // The cursor is held inside the text; for example, 12 on a 10-character text lands at 10, and
    // -1 lands at 0.
    const int position = std::max(0, std::min(cursor, static_cast<int>(text_.size())));
    if (cursorPosition() != position) setCursorPosition(position);
}

bool MaskedEdit::leave() {
    // Only text the user changed goes through the writer. The field then re-reads the value, so
    // the leaving action sees and the user sees what the binding made of the typing, for example a
    // number reformatted through the picture.
    if (changed_ && write_) write_(text_);
    changed_ = false;
    clearOnType_ = false;
    text_ = read_ ? read_() : text_;
    setText(qs(text_));
    const bool accepted = leaveAction_ ? leaveAction_() : true;
    // A refusal keeps edited_ set, so userChanged() still reports the user's own entry when the
    // field is left again.
    if (accepted) edited_ = false;
    return accepted;
}

void MaskedEdit::enter() {
    entered_ = true;
    // Only a writable field is armed so that the first typed character replaces the old text. The
    // value is re-read here, which drops any typing not yet written back.
    clearOnType_ = !isReadOnly();
    changed_ = false;
    if (read_) text_ = read_();
    show(mask_.first());
    deselect();
}

void MaskedEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // The window coming back to the front (after a message box) is no new entry.
    const bool windowReturns = event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
    // After a message box, a field the user was already in keeps its text and cursor as they were.
    if (!windowReturns || !entered_) enter();
}

void MaskedEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Losing the focus to another window or a popup keeps entered_ set, which lets focusInEvent
    // skip the fresh entry when the window comes back.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) entered_ = false;
}

bool MaskedEdit::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // A pending leaving action of the control left before comes first; if it put the focus
        // back elsewhere, this key belonged to a field the user has not really entered.
        if (Form* form = Form::of(this); form && form->leavePending()) {
            form->flushLeave();
            if (!hasFocus()) {
                event->accept();
                return true;
            }
        }
    }
    return QLineEdit::event(event);
}

void MaskedEdit::moveOn() {
    // The leaving action still pending from the control left before is judged first, before this
    // field is left in turn.
    if (Form* form = Form::of(this); form && form->leavePending()) form->flushLeave();
    focusNextChild();
}

void MaskedEdit::refuse() { emit refused(); }

void MaskedEdit::eraseSelection() {
    const int from = selectionStart();
    // The selection is handed to the mask as the range from its start to its start plus its
    // length. The mask decides what erasing does at each position.
    mask_.erase(text_, from, from + selectionLength());
    changed_ = true;
    edited_ = true;
}

void MaskedEdit::typeText(const QString& typed) {
    if (isReadOnly()) return;
    for (const QChar ch : typed) {
        const std::string b = bytesOf(QString(ch));
        // Each character must become exactly one byte. A '?' coming from a character that was not
        // itself '?' also marks a character the set cannot hold. The rest of the typed text is
        // then dropped.
        if (b.size() != 1 || (b[0] == '?' && ch != QLatin1Char('?'))) {  // not in the character set
            refuse();
            return;
        }
        int cursor = cursorPosition();
        // Typing over a selection erases it and types at its start. Otherwise, right after
        // entering, the first character blanks the whole text and starts at the first editable
        // position. For example, typing 5 into a field showing " 39" puts 5 at the start of the
        // blank text.
        if (hasSelectedText()) {
            cursor = selectionStart();
            eraseSelection();
            clearOnType_ = false;
        } else if (clearOnType_) {
            text_ = mask_.blank();
            cursor = mask_.first();
            clearOnType_ = false;
        }
        const EditMask::Typed result = mask_.type(text_, cursor, static_cast<unsigned char>(b[0]));
        // A refused character stops the rest of a paste, and the cursor is shown again where that
        // character was meant to go.
        if (!result.accepted) {
            refuse();
            show(cursor);
            return;
        }
        changed_ = true;
        edited_ = true;
        show(result.cursor);
        // Once the focus has actually left, the form is told, so the Tab or Enter pressed next by
        // habit does not move on a second time. Any characters left in a paste are dropped.
        if (result.filledLast && !kitSettings().confirmMode) {
            moveOn();
            if (Form* form = Form::of(this); form && !hasFocus()) form->movedOnByItself();
            return;
        }
    }
}

void MaskedEdit::keyPressEvent(QKeyEvent* event) {
    if (isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const int cursor = cursorPosition();
    // Keypad and Shift are masked out, so keypad digits and capitals count as plain typing below,
    // while Ctrl or Alt combinations go to the window.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (event->matches(QKeySequence::Paste)) {
        // A paste types only the clipboard's first line, character by character through the
        // picture, as if it were keyed in.
        typeText(QGuiApplication::clipboard()->text().section(QLatin1Char('\n'), 0, 0));
        return;
    }
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // With a selection, Backspace and Delete both erase it and leave the cursor at its start.
    if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) && hasSelectedText()) {
        clearOnType_ = false;
        const int from = selectionStart();
        eraseSelection();
        show(from);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        moveOn();
        return;
    case Qt::Key_Left:
        clearOnType_ = false;
        show(std::max(mask_.previous(cursor), 0));
        return;
    case Qt::Key_Right:
        clearOnType_ = false;
        show(std::min(mask_.next(cursor), mask_.length()));
        return;
    case Qt::Key_Home:
        clearOnType_ = false;
        show(mask_.first());
        return;
    case Qt::Key_End:
        clearOnType_ = false;
        show(mask_.length());
        return;
    case Qt::Key_Backspace:
        clearOnType_ = false;
        // backspace returns the new cursor position. An unchanged position, as at the first
        // editable place, means nothing was erased, so the change flags are left alone.
        if (const int before = mask_.backspace(text_, cursor); before != cursor) {
            changed_ = true;
            edited_ = true;
            show(before);
        }
        return;
    case Qt::Key_Delete:
        clearOnType_ = false;
        // Delete acts only on an editable position of the picture.
        if (mask_.editable(cursor)) {
            mask_.erase(text_, cursor);
            changed_ = true;
            edited_ = true;
            show(cursor);
        }
        return;
    default:
        break;
    }
    // Only unmodified printable text is typed; Ctrl+X, for instance, carries a modifier and falls
    // through to the window.
    if (mods == Qt::NoModifier && !event->text().isEmpty() && event->text().at(0).isPrint()) {
        typeText(event->text());
        return;
    }
    // Escape, function keys, access keys and the like belong to the window.
    event->ignore();
}

void MaskedEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Committed input-method text goes through the same typing path as keys. The base class never
    // sees the event, so no preedit text enters the field.
    if (!event->commitString().isEmpty()) typeText(event->commitString());
    event->accept();
}

}  // namespace zentrav
