// SPDX-License-Identifier: GPL-3.0-or-later
// A button the kit draws itself: a text in a colour or a bitmap of the resources, flat or with a
// border, and a pressed state that stays until it is cleared (the calendar marks a day with it).
#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <cstdint>

namespace zentrav {

class FlatButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit FlatButton(QWidget* parent = nullptr);

    // With a border the button stands out of the window; flat it shows only its content until it
    // is pressed.
    void setBordered(bool bordered);
    bool bordered() const { return bordered_; }

    // The colour of the caption, as the program writes colours (kit/controls.h, colorOf).
    void setTextColor(std::uint32_t rgb);
    std::uint32_t textColor() const { return textColor_; }

    // Loads the named bitmap (":/bitmaps/NAME.png"), drawn centred; false when there is none.
    bool setBitmap(const QString& name);
    const QPixmap& bitmap() const { return bitmap_; }

    // The lasting pressed state (drawn sunken), apart from the moment a tap holds the button down.
    void setSunken(bool sunken);
    bool sunken() const { return sunken_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool bordered_ = false;
    bool sunken_ = false;
    std::uint32_t textColor_ = 0;
    QPixmap bitmap_;
};

}  // namespace zentrav
