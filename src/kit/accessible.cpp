// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "kit/controls.h"
#include "kit/maskededit.h"

namespace zentrav {

namespace {

constexpr const char* kHiddenFromReaders = "zentravHiddenFromReaders";

// Whether readers read a child of a panel: not one the program hid, nor one that is only drawn.
bool readable(const QWidget* child, const QWidget* panel) {
    if (child->isWindow() || !child->isVisibleTo(panel) || child->property(kHiddenFromReaders).toBool()) return false;
    // A frame without a title only draws a line around controls that are read on their own.
    if (const auto* frame = qobject_cast<const GroupFrame*>(child)) return !frame->title().isEmpty();
    return true;
}

// The text interface of a control that only shows a text: no caret, no selection.
class ShownText : public QAccessibleTextInterface {
public:
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        const QString all = shown();
        if (endOffset < 0 || endOffset > all.size()) endOffset = all.size();
        startOffset = std::clamp(startOffset, 0, endOffset);
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(shown().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

protected:
    virtual QString shown() const = 0;
};

// A panel: named by its title (or the name its template gives it), its children the controls a
// reader reads.
class PanelAccessible : public QAccessibleWidget {
public:
    PanelAccessible(QWidget* panel, QAccessible::Role role) : QAccessibleWidget(panel, role) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return widget()->windowTitle();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return static_cast<int>(children().size()); }
    QAccessibleInterface* child(int index) const override {
        const std::vector<QWidget*> read = children();
        if (index < 0 || index >= static_cast<int>(read.size())) return nullptr;
        return QAccessible::queryAccessibleInterface(read[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        const std::vector<QWidget*> read = children();
        const auto at = std::find(read.begin(), read.end(), child->object());
        return at == read.end() ? -1 : static_cast<int>(at - read.begin());
    }

private:
    std::vector<QWidget*> children() const {
        std::vector<QWidget*> read;
        for (QObject* o : widget()->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && readable(w, widget())) read.push_back(w);
        return read;
    }
};

// A label: its name says what it shows (or it is its text), its text is what a reader reads.
class LabelAccessible : public QAccessibleWidget, public ShownText {
public:
    explicit LabelAccessible(Label* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name: return label()->accessibleName().isEmpty() ? shown() : label()->accessibleName();
        case QAccessible::Value: return shown();
        default: return QAccessibleWidget::text(t);
        }
    }
    QAccessible::Role role() const override { return label()->live() ? QAccessible::StatusBar : QAccessible::StaticText; }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

protected:
    QString shown() const override { return label()->readerText(); }

private:
    const Label* label() const { return static_cast<const Label*>(widget()); }
};

// A field that only shows a value: a read-only text a reader reads whether or not it is drawn
// disabled; disabled, it is only out of reach of the focus.
class DisplayFieldAccessible : public QAccessibleWidget, public ShownText {
public:
    explicit DisplayFieldAccessible(MaskedEdit* field) : QAccessibleWidget(field, QAccessible::EditableText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return field()->text().simplified();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.disabled = false;
        s.readOnly = true;
        s.editable = false;
        s.focusable = field()->isEnabled() && field()->focusPolicy() != Qt::NoFocus;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

protected:
    // As the field shows it: the field's own text events count in these characters.
    QString shown() const override { return field()->text(); }

private:
    const MaskedEdit* field() const { return static_cast<const MaskedEdit*>(widget()); }
};

QAccessibleInterface* kitAccessible(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("zentrav::Label")) return new LabelAccessible(static_cast<Label*>(widget));
    if (className == QLatin1String("zentrav::MaskedEdit")) {
        // A field the user types into is Qt's own line edit to readers.
        auto* field = static_cast<MaskedEdit*>(widget);
        return field->displayOnly() ? new DisplayFieldAccessible(field) : nullptr;
    }
    if (className == QLatin1String("zentrav::Dialog")) return new PanelAccessible(widget, QAccessible::Dialog);
    if (className == QLatin1String("zentrav::MessageBox")) return new PanelAccessible(widget, QAccessible::AlertMessage);
    if (className == QLatin1String("zentrav::Window")) return new PanelAccessible(widget, QAccessible::Window);
    if (className == QLatin1String("zentrav::Picture")) return new QAccessibleWidget(widget, QAccessible::Graphic);
    if (className == QLatin1String("zentrav::TitleBar")) return new QAccessibleWidget(widget, QAccessible::Client);
    return nullptr;
}

}  // namespace

void installKitAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(kitAccessible);
        return true;
    }();
    (void)installed;
}

void hideFromReaders(QWidget* control) { control->setProperty(kHiddenFromReaders, true); }

}  // namespace zentrav
