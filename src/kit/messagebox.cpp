// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/messagebox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTextLayout>

#include <cmath>

#include <algorithm>

#include "kit/accessible.h"
#include "kit/boxes.h"
#include "kit/dialog.h"
#include "kit/qtext.h"
#include "kit/screen.h"
#include "kit/units.h"

namespace zentrav {

namespace {

// Pixel sizes of the box's layout: one margin around the icon, the text and the button row alike.
constexpr int kMarginPx = 6;
constexpr int kIconPx = 24;
constexpr int kButtonHeightPx = 22;
constexpr int kButtonMinWidthPx = 60;
constexpr int kButtonGapPx = 8;
constexpr int kMinBoxWidthPx = 120;
// The widest and tallest box the pocket screen shows whole, its frame included.
constexpr int kMaxBoxWidthPx = kScreenWidthPx - 2 * kBorderPx;
constexpr int kMaxBoxHeightPx = kScreenHeightPx - 2 * kBorderPx - kTitleBarPx;

// The text of a box: wrapped at word boundaries, and inside a word too long for a line.
class BoxText : public QLabel {
public:
    BoxText(const QString& text, QWidget* parent) : QLabel(text, parent) { setTextFormat(Qt::PlainText); }

    // The text is laid out at the given width without drawing, so the constructor sizes the box
    // with the same wrapping that paintEvent uses.
    int heightFor(int width) const {
        QTextLayout layout(laidOut(), font());
        return layOut(layout, width);
    }
    // This is the widest explicit line plus one pixel: the width at which no line needs wrapping.
    // The constructor caps it at the screen width.
    int naturalWidth() const {
        int widest = 0;
        for (const QString& line : text().split(QLatin1Char('\n')))
            widest = std::max(widest, fontMetrics().horizontalAdvance(line));
        return widest + 1;
    }

protected:
    // Painting repeats the layout at the label's current width instead of QLabel's own drawing, so
    // lines break where the sizing assumed.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        QTextLayout layout(laidOut(), font());
        layOut(layout, width());
        layout.draw(&painter, QPointF(0, 0));
    }

private:
    // Line breaks as the layout wants them; the report's CR LF breaks count once.
    QString laidOut() const {
        QString s = text();
        s.remove(QLatin1Char('\r'));
        s.replace(QLatin1Char('\n'), QChar::LineSeparator);
        return s;
    }
    static int layOut(QTextLayout& layout, int width) {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        qreal y = 0;
        layout.beginLayout();
        // Each line takes the full width below the one before. The height is the sum of line
        // heights rounded up; for example, three lines of 13.5 px give 41.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        return static_cast<int>(std::ceil(y));
    }
};

QStyle::StandardPixmap iconOf(BoxKind kind) {
    switch (kind) {
    case BoxKind::Stop: return QStyle::SP_MessageBoxCritical;
    case BoxKind::Information: return QStyle::SP_MessageBoxInformation;
    case BoxKind::Question: return QStyle::SP_MessageBoxQuestion;
    }
    return QStyle::SP_MessageBoxInformation;
}

}  // namespace

MessageBox::MessageBox(BoxKind kind, const std::string& text, const std::string& title, QWidget* owner)
    : QDialog(owner ? owner : activeOwner(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                 Qt::WindowCloseButtonHint),
      kind_(kind) {
    installKitAccessibility();
    setModal(true);
    setFont(kitFont());
    setWindowTitle(qs(title));
    placeOnScreen(this, PanelFrame::TitleBar);
    setAccessibleName(windowTitle());

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(iconOf(kind), nullptr, this).pixmap(kIconPx, kIconPx));
    icon->setGeometry(kMarginPx, kMarginPx, kIconPx, kIconPx);
    // The box's title and text say what the icon shows.
    hideFromReaders(icon);

    auto* boxText = new BoxText(qs(text), this);
    text_ = boxText;

    auto addButton = [this](const QString& caption) {
        auto* button = new QPushButton(caption, this);
        button->setAutoDefault(true);
        // Every button accepts the box and records itself. Escape and the title-bar close leave
        // clicked_ null, so answeredYes() is false for them.
        connect(button, &QPushButton::clicked, this, [this, button] {
            clicked_ = button;
            accept();
        });
        buttons_.push_back(button);
        return button;
    };
    if (kind == BoxKind::Question) {
        yes_ = addButton(QString::fromUtf8("Sí"));
        // In a question No is the default, so Enter alone answers No.
        default_ = addButton(QStringLiteral("No"));
    } else {
        default_ = addButton(QStringLiteral("Aceptar"));
    }
    default_->setDefault(true);

    // Width: the text on as few lines as the screen allows, the buttons and the title in full.
    const QFontMetrics metrics(font());
    QFont bold = font();
    bold.setBold(true);
    const int textLeft = kMarginPx + kIconPx + kMarginPx;
    // Each button is its caption plus 20 px but at least 60 px, with 8 px gaps; two buttons at the
    // minimum give 60 + 8 + 60 = 128.
    int buttonsWidth = kButtonGapPx * static_cast<int>(buttons_.size() - 1);
    for (QPushButton* b : buttons_) buttonsWidth += std::max(kButtonMinWidthPx, metrics.horizontalAdvance(b->text()) + 20);
    const int titleWidth = QFontMetrics(bold).horizontalAdvance(windowTitle()) + kTitleBarPx + 12;
    // The box takes the widest of the text on unbroken lines, the button row, the title with the
    // title bar's room, and the minimum, held between the minimum and the screen width. Only text
    // wider than the screen wraps.
    const int width = std::clamp(std::max({textLeft + boxText->naturalWidth() + kMarginPx, buttonsWidth + 2 * kMarginPx,
                                           titleWidth, kMinBoxWidthPx}),
                                 kMinBoxWidthPx, kMaxBoxWidthPx);
    const int textWidth = width - textLeft - kMarginPx;
    const int textHeight = boxText->heightFor(textWidth);
    // The text gets the tallest box less the top margin and the button row with its margins. It is
    // never shorter than the icon.
    const int room = kMaxBoxHeightPx - kMarginPx - (kButtonHeightPx + 2 * kMarginPx);
    const int shownHeight = std::max(kIconPx, std::min(textHeight, room));
    if (textHeight > room) {
        // A report taller than the screen scrolls.
        auto* scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFocusPolicy(Qt::NoFocus);
        const int barWidth = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // Inside the scroll area the text loses the scroll bar's width and is laid out again at
        // that width, so its full height is what scrolls.
        boxText->setFixedSize(textWidth - barWidth, boxText->heightFor(textWidth - barWidth));
        scroll->setWidget(boxText);
        scroll->setGeometry(textLeft, kMarginPx, textWidth, shownHeight);
    } else {
        boxText->setGeometry(textLeft, kMarginPx, textWidth, shownHeight);
    }
    const int buttonsTop = kMarginPx + shownHeight + kMarginPx;
    // The button row is centred in the box.
    int x = (width - buttonsWidth) / 2;
    for (QPushButton* b : buttons_) {
        const int w = std::max(kButtonMinWidthPx, metrics.horizontalAdvance(b->text()) + 20);
        b->setGeometry(x, buttonsTop, w, kButtonHeightPx);
        x += w + kButtonGapPx;
    }
    setFixedSize(width, buttonsTop + kButtonHeightPx + kMarginPx);
    default_->setFocus(Qt::OtherFocusReason);
}

QString MessageBox::text() const { return text_->text(); }

void MessageBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centreOverScreen(this);
    // Focus goes to the default button again after centring, so Enter answers with the default.
    default_->setFocus(Qt::OtherFocusReason);
}

bool showMessageBox(BoxKind kind, const std::string& text, const std::string& title, QWidget* owner) {
    MessageBox box(kind, text, title, owner);
    // exec() waits in a local event loop until the box is closed. The box lives on the stack, so
    // its answer is read before it is destroyed.
    box.exec();
    return box.answeredYes();
}

bool QtMessages::show(BoxKind kind, const std::string& text, const std::string& title) {
    return showMessageBox(kind, text, title);
}

Messages& programMessages() {
    // One QtMessages serves the whole program, created on first use.
    static QtMessages messages;
    return messages;
}

}  // namespace zentrav
