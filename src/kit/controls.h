// SPDX-License-Identifier: GPL-3.0-or-later
// The simple controls of the kit: labels with a text colour, pictures, group frames.
#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

namespace zentrav {

// A colour as the program writes it: 24 bits with red in the lowest byte, then green, then blue
// (dark blue, red 0 green 0 blue 128, is 8388608).
QColor colorOf(std::uint32_t rgb);

// The named bitmap of the resources (":/bitmaps/NAME.png"); a null pixmap when there is none. It
// is read as PNG and nothing else: left to guess, the image reader asks every image plug-in
// (JPEG, GIF, ICO) first, loading them and their libraries for nothing.
QPixmap resourceBitmap(const QString& name);

// A static text. Its text is in the program's character set; taps pass through it to the window
// below, as they do through any static text. A screen reader reads it by its text; a label that
// shows a result carries an accessible name saying what it shows, and its text is then the text the
// reader reads (kit/accessible.h).
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);
    void setBytes(const std::string& text);
    std::string bytes() const { return bytes_; }
    // The text a screen reader reads: the shown text, its runs of blanks (a number's padding, a
    // line break) as one.
    QString readerText() const { return text().simplified(); }
    void setColor(std::uint32_t rgb);
    // A label bound to a text re-reads it on refresh.
    void bind(std::function<std::string()> read);
    void refresh();

    // A live label, such as a status line that changes while the user works elsewhere: readers
    // are told of its new text only when `news` gives another text than it gave when they were
    // told last (the words of a link's state, not a count of seconds that changes at every
    // refresh). Without `news` every new text is news. A live label carries an accessible name.
    void setLive(std::function<std::string()> news = {});
    bool live() const { return live_; }

private:
    void tellReaders(const QString& before);

    std::string bytes_;
    std::function<std::string()> read_;
    bool live_ = false;
    std::function<std::string()> news_;
    std::string toldNews_;
};

// A bitmap drawn unscaled from the control's top-left corner and clipped to the control.
class Picture : public QWidget {
    Q_OBJECT
public:
    explicit Picture(QWidget* parent = nullptr);
    // Loads the named bitmap of the resources (":/bitmaps/NAME.png"); false when there is none.
    bool load(const QString& name);
    void release() { pixmap_ = QPixmap(); update(); }
    const QPixmap& pixmap() const { return pixmap_; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap pixmap_;
};

// A frame around a block of controls, with or without a title. Its line runs half a text line
// below the top of the control, through the title, so that two frames whose controls touch share
// an edge. It lies behind the controls it frames and never takes a tap.
class GroupFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit GroupFrame(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace zentrav

namespace zentrav {

// A drop-down list that accepts no typing, bound to a text: choosing an item stores its text, a
// refresh selects the item equal to the text.
class DropDown : public QComboBox {
    Q_OBJECT
public:
    explicit DropDown(QWidget* parent = nullptr);
    void bindText(std::string& value);
    void refresh();

private:
    std::string* value_ = nullptr;
};

}  // namespace zentrav
