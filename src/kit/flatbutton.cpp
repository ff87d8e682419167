// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/flatbutton.h"

#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

#include "kit/controls.h"

namespace zentrav {

// StrongFocus lets the button take the focus by Tab and by a click, so the focus frame below can
// appear.
FlatButton::FlatButton(QWidget* parent) : QAbstractButton(parent) { setFocusPolicy(Qt::StrongFocus); }

void FlatButton::setBordered(bool bordered) {
    bordered_ = bordered;
    update();
}

void FlatButton::setTextColor(std::uint32_t rgb) {
    textColor_ = rgb;
    update();
}

bool FlatButton::setBitmap(const QString& name) {
    bitmap_ = resourceBitmap(name);
    update();
    // A missing bitmap still clears the previous one; the false return only reports it.
    return !bitmap_.isNull();
}

void FlatButton::setSunken(bool sunken) {
    sunken_ = sunken;
    update();
}

QSize FlatButton::sizeHint() const {
    // The content is the bitmap when there is one, otherwise the text with its access key. A 16×16
    // bitmap gives a 24×22 hint.
    const QSize content = bitmap_.isNull() ? fontMetrics().size(Qt::TextShowMnemonic, text()) : bitmap_.size();
    return content + QSize(8, 6);
}

void FlatButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The lasting sunken state and a momentary press are drawn the same way.
    const bool down = sunken_ || isDown();
    // A flat button draws an edge only while it is down.
    if (bordered_)
        qDrawWinButton(&painter, rect(), palette(), down);
    else if (down)
        qDrawShadePanel(&painter, rect(), palette(), true, 1);
    // A pressed content moves one pixel down and right, as a pushed button does.
    const QRect content = down ? rect().adjusted(1, 1, 1, 1) : rect();
    if (!bitmap_.isNull()) {
        // The bitmap is centred in the content: a 16-pixel bitmap in a 20-pixel width sits 2
        // pixels in.
        const QPoint at(content.x() + (content.width() - bitmap_.width()) / 2,
                        content.y() + (content.height() - bitmap_.height()) / 2);
        // A disabled button shows the style's greyed version of its bitmap.
        if (isEnabled())
            painter.drawPixmap(at, bitmap_);
        else
            style()->drawItemPixmap(&painter, QRect(at, bitmap_.size()), Qt::AlignCenter,
                                    style()->generatedIconPixmap(QIcon::Disabled, bitmap_, nullptr));
    }
    if (!text().isEmpty()) {
        painter.setPen(isEnabled() ? colorOf(textColor_) : palette().color(QPalette::Disabled, QPalette::WindowText));
        painter.drawText(content, Qt::AlignCenter | Qt::TextShowMnemonic, text());
    }
    if (hasFocus()) {
        // A dotted frame inside the edge, whatever the style draws for focus.
        painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // The right and bottom insets are one larger because a drawn rectangle covers one pixel
        // beyond its width and height.
        painter.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

}  // namespace zentrav
