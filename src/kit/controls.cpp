// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/controls.h"

#include <QAccessible>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionComplex>

#include "kit/accessible.h"
#include "kit/qtext.h"

namespace zentrav {

QColor colorOf(std::uint32_t rgb) {
    // Each byte is pulled out by shift and mask: 255 gives red 255 with green and blue 0.
    return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>((rgb >> 16) & 0xFF));
}

Label::Label(QWidget* parent) : QLabel(parent) {
    installKitAccessibility();
    setTextFormat(Qt::PlainText);
    // Mouse events go to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Label::setBytes(const std::string& text) {
    // The same text again changes nothing: no drawing, nothing for screen readers.
    if (text == bytes_ && !bytes_.empty()) return;
    // Taken before the change, so the update event can carry both the old and the new reader text.
    const QString before = readerText();
    bytes_ = text;
    setText(qs(text));
    tellReaders(before);
}

void Label::setLive(std::function<std::string()> news) {
    live_ = true;
    news_ = std::move(news);
    // What the label shows now is what readers find when they come: no news yet.
    toldNews_ = news_ ? news_() : bytes_;
}

void Label::tellReaders(const QString& before) {
    const QString now = readerText();
    // A live label is judged by its news text; any other label by its reader text, so a change
    // only in runs of blanks is not announced.
    if (live_) {
        std::string news = news_ ? news_() : bytes_;
        if (news == toldNews_) return;
        toldNews_ = std::move(news);
    } else if (now == before) {
        return;
    }
    QAccessibleTextUpdateEvent changed(this, 0, before, now);
    QAccessible::updateAccessibility(&changed);
}

void Label::setColor(std::uint32_t rgb) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colorOf(rgb));
    setPalette(p);
}

void Label::bind(std::function<std::string()> read) {
    read_ = std::move(read);
    refresh();
}

void Label::refresh() {
    // A label of fixed text has nothing new to show: it is drawn when the window system asks.
    if (read_) setBytes(read_());
}

QPixmap resourceBitmap(const QString& name) {
    QImageReader reader(QStringLiteral(":/bitmaps/%1.png").arg(name), "png");
    // The format is given outright so the reader does not probe other plug-ins.
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

Picture::Picture(QWidget* parent) : QWidget(parent) { installKitAccessibility(); }

bool Picture::load(const QString& name) {
    pixmap_ = resourceBitmap(name);
    update();
    return !pixmap_.isNull();
}

void Picture::paintEvent(QPaintEvent*) {
    if (pixmap_.isNull()) return;
    QPainter painter(this);
    // A bitmap larger than the control is cut at its edges.
    painter.setClipRect(rect());
    painter.drawPixmap(0, 0, pixmap_);
}

void Picture::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the control, after dragging away, emits nothing.
    if (rect().contains(event->position().toPoint())) emit clicked();
    QWidget::mouseReleaseEvent(event);
}

GroupFrame::GroupFrame(QWidget* parent) : QGroupBox(parent) {
    // No focus and no mouse: the frame can never be tabbed to or tapped.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

}  // namespace zentrav

namespace zentrav {

void GroupFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    // The top is lowered by half the font height so the line runs through the middle of the title.
    const QRect frame = rect().adjusted(0, metrics.height() / 2, -1, -1);
    // An etched line: a shadow line with a light line inside it.
    painter.setPen(palette().color(QPalette::Mid));
    // The shadow rectangle, one pixel in from the bottom-right; the light one below is shifted one
    // pixel down and right.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.adjusted(1, 1, 0, 0));
    if (title().isEmpty()) return;
    // The caption starts one average character in and is 4 pixels wider than the title, leaving a
    // gap in the line on each side.
    const QRect caption(metrics.averageCharWidth(), 0, metrics.horizontalAdvance(title()) + 4, metrics.height());
    // Paints over the frame lines where the title goes.
    painter.fillRect(caption, palette().color(QPalette::Window));
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(caption, Qt::AlignCenter, title());
}

}  // namespace zentrav

namespace zentrav {

namespace {

// A narrow drop-down arrow, so that "COM4" reads whole in a list 50 pixels wide.
class NarrowArrowStyle : public QProxyStyle {
public:
    static constexpr int kArrowPx = 12;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        if (control == CC_ComboBox) {
            const QRect r = option->rect;
            // The arrow is kArrowPx wide at the right edge, and the text field fills the rest less
            // 4 pixels: a 50-pixel list gets a field 34 pixels wide.
            if (sub == SC_ComboBoxArrow) return QRect(r.right() - kArrowPx, r.top() + 1, kArrowPx, r.height() - 2);
            if (sub == SC_ComboBoxEditField) return QRect(r.left() + 3, r.top() + 1, r.width() - kArrowPx - 4, r.height() - 2);
        }
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
};

}  // namespace

DropDown::DropDown(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    auto* style = new NarrowArrowStyle;
    // The style's parent is the list, so it is deleted with the list.
    style->setParent(this);
    setStyle(style);
    connect(this, &QComboBox::activated, this, [this](int index) {
        // activated fires only on a user's choice, not on setCurrentIndex, so refresh() never
        // writes back into the bound text.
        if (value_) *value_ = bytesOf(itemText(index));
    });
}

void DropDown::bindText(std::string& value) {
    // Only a pointer is kept: the bound string must outlive the control.
    value_ = &value;
    refresh();
}

void DropDown::refresh() {
    if (!value_) return;
    const int index = findText(qs(*value_));
    // A text not among the items leaves the current item as it is.
    if (index >= 0) setCurrentIndex(index);
}

}  // namespace zentrav
