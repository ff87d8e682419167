// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/screen.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "kit/accessible.h"
#include "kit/dialog.h"
#include "kit/settings.h"

namespace zentrav {

namespace {

constexpr const char* kStackProperty = "zentravScreenStack";
constexpr const char* kFrameProperty = "zentravPanelFrame";
constexpr const char* kUserCloseProperty = "zentravUserClose";
constexpr int kCloseBoxPx = 14;
const QColor kActiveCaption(0, 0, 128);     // navy: the box that takes input
const QColor kInactiveCaption(128, 128, 128);  // grey: a box under another one

bool titled(const QWidget* panel) { return panel && panel->property(kFrameProperty).toInt() == int(PanelFrame::TitleBar); }

// Left, top, right and bottom of the frame the kit draws around a panel.
QMargins frameMargins(const QWidget* panel) {
    return titled(panel) ? QMargins(kBorderPx, kBorderPx + kTitleBarPx, kBorderPx, kBorderPx) : QMargins();
}

}  // namespace

// The title bar and border of a box: drawn behind the panel, one pixel wider all round and a title
// bar higher. The close box asks the panel to close as a title-bar close does. Readers read it by
// the box's title (kit/accessible.h).
class TitleBar : public QWidget {
    Q_OBJECT
public:
    TitleBar(QWidget* screen, QWidget* panel) : QWidget(screen), panel_(panel) {
        installKitAccessibility();
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_NoSystemBackground);
    }

    void follow() {
        if (!panel_) return;
        setGeometry(panel_->geometry().marginsAdded(frameMargins(panel_)));
        stackUnder(panel_);
        if (accessibleName() != panel_->windowTitle()) setAccessibleName(panel_->windowTitle());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!panel_) return;
        QPainter painter(this);
        const QRect bar(0, 0, width(), kBorderPx + kTitleBarPx);
        painter.fillRect(bar, isEnabled() ? kActiveCaption : kInactiveCaption);
        painter.setPen(Qt::black);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        QFont font = panel_->font();
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        const QRect closeBox = closeBoxRect();
        const QRect text = bar.adjusted(kBorderPx + 4, kBorderPx, -(width() - closeBox.left()) - 2, 0);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(panel_->windowTitle(), Qt::ElideRight, text.width()));
        // The close box: a cross in a square.
        painter.drawRect(closeBox.adjusted(0, 0, -1, -1));
        const QRect cross = closeBox.adjusted(4, 4, -5, -5);
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.topRight(), cross.bottomLeft());
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (panel_ && event->button() == Qt::LeftButton && closeBoxRect().contains(event->position().toPoint()))
            requestClose(panel_);
    }

private:
    QRect closeBoxRect() const {
        const int margin = (kTitleBarPx - kCloseBoxPx) / 2 + kBorderPx;
        return QRect(width() - margin - kCloseBoxPx, margin, kCloseBoxPx, kCloseBoxPx);
    }

    QPointer<QWidget> panel_;
};

namespace {

// The panels of one pocket screen, bottom to top, with what each keeps while it lies under another.
class ScreenStack : public QObject {
public:
    explicit ScreenStack(QWidget* screen) : QObject(screen), screen_(screen) {
        screen->setProperty(kStackProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    }

    static ScreenStack* of(QWidget* screen) {
        if (!screen) return nullptr;
        if (auto* stack = static_cast<ScreenStack*>(screen->property(kStackProperty).value<QObject*>())) return stack;
        return new ScreenStack(screen);
    }

    void adopt(QWidget* panel, PanelFrame frame) {
        panel->setProperty(kFrameProperty, int(frame));
        panel->installEventFilter(this);
        if (frame == PanelFrame::TitleBar) {
            auto* bar = new TitleBar(screen_, panel);
            bar->hide();
            // The frame goes with its panel.
            QObject::connect(panel, &QObject::destroyed, bar, &QObject::deleteLater);
            frames_.push_back({panel, bar});
        }
        QObject::connect(panel, &QObject::destroyed, this, [this] { prune(); });
    }

    QWidget* top() const {
        for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
            if (it->panel) return it->panel;
        return nullptr;
    }

    QWidget* topModal() const {
        for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
            if (it->panel && it->panel->isModal()) return it->panel;
        return nullptr;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* panel = qobject_cast<QWidget*>(watched);
        if (!panel) return false;
        switch (event->type()) {
        case QEvent::Show:
            if (!contains(panel)) push(panel);
            break;
        case QEvent::Hide:
            // A panel the program hid closes; one hidden with the screen (a minimise) stays.
            if (panel->isHidden()) remove(panel);
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ZOrderChange:
        case QEvent::WindowTitleChange:
            if (TitleBar* bar = frameOf(panel); bar && bar->isVisible()) bar->follow();
            break;
        default:
            break;
        }
        return false;
    }

private:
    struct Entry {
        QPointer<QWidget> panel;
        QPointer<QWidget> focus;  // the control that had the focus when another panel came over it
    };
    struct Frame {
        QPointer<QWidget> panel;
        QPointer<TitleBar> bar;
    };

    bool contains(const QWidget* panel) const {
        return std::any_of(stack_.begin(), stack_.end(), [panel](const Entry& e) { return e.panel == panel; });
    }

    TitleBar* frameOf(const QWidget* panel) const {
        for (const Frame& f : frames_)
            if (f.panel == panel) return f.bar;
        return nullptr;
    }

    void push(QWidget* panel) {
        if (QWidget* below = top()) {
            QWidget* focus = QApplication::focusWidget();
            stack_.back().focus = focus && below->isAncestorOf(focus) ? focus : below->focusWidget();
        }
        stack_.push_back({panel, {}});
        panel->setEnabled(true);
        if (TitleBar* bar = frameOf(panel)) {
            bar->show();
            bar->follow();
        }
        panel->raise();
        // The focus goes into the new panel before the panels under it are disabled, so that no
        // control of theirs is left: their focus only waits.
        focusInto(panel, nullptr);
        arrange();
    }

    void remove(QWidget* panel) {
        const bool wasTop = top() == panel;
        stack_.erase(std::remove_if(stack_.begin(), stack_.end(), [panel](const Entry& e) { return e.panel == panel; }),
                     stack_.end());
        if (TitleBar* bar = frameOf(panel)) bar->hide();
        settle(wasTop);
    }

    // A panel destroyed while shown (its pointer is already null here).
    void prune() {
        const bool topGone = !stack_.empty() && !stack_.back().panel;
        stack_.erase(std::remove_if(stack_.begin(), stack_.end(), [](const Entry& e) { return !e.panel; }), stack_.end());
        frames_.erase(std::remove_if(frames_.begin(), frames_.end(), [](const Frame& f) { return !f.panel; }),
                      frames_.end());
        settle(topGone);
    }

    // After a panel has gone: the one now on top takes input again, with the control it kept.
    void settle(bool topChanged) {
        arrange();
        if (!topChanged || stack_.empty()) return;
        Entry& now = stack_.back();
        focusInto(now.panel, now.focus);
        now.focus = nullptr;
    }

    void arrange() {
        QWidget* upper = top();
        for (const Entry& e : stack_) {
            if (!e.panel) continue;
            const bool takesInput = e.panel == upper;
            e.panel->setEnabled(takesInput);
            if (TitleBar* bar = frameOf(e.panel)) {
                bar->setEnabled(takesInput);
                bar->follow();
            }
        }
        if (upper) upper->raise();
        if (TitleBar* bar = frameOf(upper)) bar->follow();
    }

    static void focusInto(QWidget* panel, QWidget* kept) {
        if (!panel) return;
        QWidget* target = kept && panel->isAncestorOf(kept) && kept->isEnabled() && kept->isVisibleTo(panel) ? kept : nullptr;
        if (!target) {
            QWidget* own = panel->focusWidget();
            if (own && own != panel && panel->isAncestorOf(own) && own->isEnabled() && own->isVisibleTo(panel)) target = own;
        }
        if (!target) target = firstTabStop(panel);
        (target ? target : panel)->setFocus(Qt::ActiveWindowFocusReason);
    }

    static QWidget* firstTabStop(QWidget* panel) {
        for (QWidget* w = panel->nextInFocusChain(); w && w != panel; w = w->nextInFocusChain()) {
            if (!panel->isAncestorOf(w)) continue;
            if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(panel)) return w;
        }
        return nullptr;
    }

    QWidget* screen_;
    std::vector<Entry> stack_;
    std::vector<Frame> frames_;
};

QRect screenArea(const QWidget* window) {
    if (QWidget* screen = pocketScreen(); screen && screen != window && screen->isVisible())
        return QRect(screen->mapToGlobal(QPoint(0, 0)), screen->size());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry();
    return {};
}

}  // namespace

QWidget* pocketScreen() { return kitSettings().screen.data(); }

bool isPanel(const QWidget* widget) {
    return widget && !widget->isWindow() && widget->parentWidget() && widget->parentWidget() == pocketScreen() &&
           widget->property(kFrameProperty).isValid();
}

void placeOnScreen(QWidget* window, PanelFrame frame) {
    QWidget* screen = pocketScreen();
    if (!screen || window == screen) return;
    const bool modal = window->isModal();
    window->setParent(screen, Qt::Widget);
    // A panel waits to be shown, as a window does, and the kit places it (QDialog would place it
    // as a window of its own).
    window->hide();
    window->setAttribute(Qt::WA_Moved);
    // What lies under a panel does not show through it.
    window->setAutoFillBackground(true);
    if (modal) window->setWindowModality(Qt::ApplicationModal);
    ScreenStack::of(screen)->adopt(window, frame);
}

QWidget* topPanel() {
    QWidget* screen = pocketScreen();
    ScreenStack* stack = screen ? static_cast<ScreenStack*>(screen->property(kStackProperty).value<QObject*>()) : nullptr;
    return stack ? stack->top() : nullptr;
}

QWidget* activeModal() {
    QWidget* screen = pocketScreen();
    ScreenStack* stack = screen ? static_cast<ScreenStack*>(screen->property(kStackProperty).value<QObject*>()) : nullptr;
    if (QWidget* modal = stack ? stack->topModal() : nullptr) return modal;
    return QApplication::activeModalWidget();
}

QRect panelFrameGeometry(const QWidget* panel) { return panel->geometry().marginsAdded(frameMargins(panel)); }

void placeOnScreenAt(QWidget* window, const QPoint& at) {
    if (isPanel(window)) {
        const QMargins m = frameMargins(window);
        window->move(at + QPoint(m.left(), m.top()));
        return;
    }
    window->move(screenArea(window).topLeft() + at);
}

void centreOverScreen(QWidget* window) {
    if (isPanel(window)) {
        const QSize screen = window->parentWidget()->size();
        const QMargins m = frameMargins(window);
        const QSize frame = window->size().grownBy(m);
        // A frame larger than the screen keeps its title bar and left edge in sight.
        const QPoint at(std::max(0, (screen.width() - frame.width()) / 2), std::max(0, (screen.height() - frame.height()) / 2));
        window->move(at + QPoint(m.left(), m.top()));
        return;
    }
    const QRect area = screenArea(window);
    if (area.isEmpty()) return;
    const QSize size = window->frameGeometry().size().expandedTo(window->size());
    window->move(area.center() - QPoint(size.width() / 2, size.height() / 2) + QPoint(1, 1));
}

void requestClose(QWidget* window) {
    if (!window) return;
    QPointer<QWidget> guard = window;
    window->setProperty(kUserCloseProperty, true);
    window->close();
    if (guard) guard->setProperty(kUserCloseProperty, QVariant());
}

bool closeRequestedByUser(const QWidget* window) { return window && window->property(kUserCloseProperty).toBool(); }

void makePanelOver(QWidget* panel, QWidget* over, const QString& title, QSize size) {
    panel->setWindowTitle(title);
    panel->setAccessibleName(title);
    panel->setFont(kitFont());
    panel->setAutoFillBackground(true);
    placeOnScreen(panel, PanelFrame::TitleBar);
    if (over && panel->parentWidget() != over) {
        QPointer<QWidget> self = panel;
        QObject::connect(over, &QObject::destroyed, panel, [self] { delete self.data(); });
    }
    panel->resize(size);
}

}  // namespace zentrav

#include "screen.moc"
