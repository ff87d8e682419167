// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/boxes.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cmath>

#include "core/messages.h"
#include "kit/controls.h"
#include "kit/dialog.h"
#include "kit/maskededit.h"
#include "kit/messagebox.h"
#include "kit/qtext.h"
#include "kit/screen.h"
#include "kit/settings.h"
#include "platform/printer.h"
#include "util/helpers.h"

namespace zentrav {

namespace {

constexpr QSize kProgressBoxPx{190, 60};
constexpr QSize kAlertBoxPx{224, 100};
constexpr QSize kDateBoxPx{190, 120};
// DateBox hands this to placeOnScreenAt once its controls are built. It is the one box here placed
// at a fixed point; ProgressBox and AlertBox centre themselves in showEvent instead.
constexpr QPoint kDateBoxAtPx{23, 15};  // from the top-left corner of the screen
constexpr const char* kWaitTitle = "Espere por favor";
// A box that is never drawn (an unmapped window) still does its work after this long.
constexpr int kWorkWithoutPaintMs = 1000;

// Characters per button in ALERT's geometry, and the row's fixed figures, in layout units.
constexpr double kUnitsPerCharacter = 6;
// This is twice the box's own width in layout units (224 px / 2 = 112). Captions spread over it
// can therefore overrun the box, which is why buttonSpans narrows the row against the real width.
constexpr double kAlertWidthUnits = 224;
constexpr double kAlertRowUnits = 18;
constexpr double kAlertButtonHeightUnits = 13;
constexpr double kAlertMarginUnits = 6;
constexpr double kAlertEdgeUnits = 3;  // kept free at the box's right edge

// The left inner margin of the alert message, which is placed at x 0.
constexpr int kTextGapPx = 3;

constexpr std::uint32_t kBlack = 0;
constexpr std::uint32_t kWhite = 16777215;

Qt::WindowFlags boxFlags() {
    return Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
}

// A text of the box, black on white.
Label* boxText(QWidget* box, const std::string& text, const QRect& at) {
    // The Window colour is painted only because autoFillBackground is set; without it the label
    // would show the dialog's background behind its black text.
    auto* label = new Label(box);
    label->setBytes(text);
    label->setColor(kBlack);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, colorOf(kWhite));
    label->setPalette(p);
    label->setAutoFillBackground(true);
    label->setGeometry(at);
    return label;
}

// This counts the bytes of the string, so a character stored in several bytes widens its button or
// message by more than one unit's share.
int characters(const std::string& text) { return static_cast<int>(text.size()); }

}  // namespace

// Used whenever a box names no owner, so a new box stacks over the topmost modal box rather than
// behind it.
QWidget* activeOwner() {
    if (QWidget* modal = activeModal()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return pocketScreen();
}

// The right and bottom edges are rounded separately from the left and top. For x 51.33 and width
// 39.33: left lround(102.67) = 103, right lround(181.33) = 181, width 78. A negative size, such as
// an empty message's -4 units, gives 0.
QRect boxUnitsToPixels(double x, double y, double width, double height) {
    const auto px = [](double units) { return static_cast<int>(std::lround(units * kBoxPixelsPerUnit)); };
    const int left = px(x);
    const int top = px(y);
    return QRect(left, top, std::max(0, px(x + width) - left), std::max(0, px(y + height) - top));
}

bool AJUSTA(MaskedEdit& field, const Value& fill, const Value& side) {
    // ajustaText may yield nothing, for example for an unknown side code, and then the value is
    // left unwritten. The field is redisplayed either way.
    if (const std::optional<std::string> justified = ajustaText(field.varGet(), fill, side)) field.varPut(*justified);
    field.refresh();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Progress boxes

ProgressBox::ProgressBox(const std::string& title, QWidget* owner)
    : QDialog(owner ? owner : activeOwner(), boxFlags()) {
    setModal(true);
    placeOnScreen(this, PanelFrame::TitleBar);
    setFont(kitFont());
    setWindowTitle(qs(title));
    setFixedSize(kProgressBoxPx);
}

void ProgressBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centreOverScreen(this);
    // This is a fallback for a box that never receives a paint. scheduled_ is shared with
    // paintEvent, so the work runs once whichever path fires first.
    QTimer::singleShot(kWorkWithoutPaintMs, this, [this] {
        if (!scheduled_) {
            scheduled_ = true;
            runWork();
        }
    });
}

void ProgressBox::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (scheduled_) return;
    scheduled_ = true;
    // A zero-delay timer lets the current paint finish before the work blocks the event loop.
    // Later paints return early.
    QTimer::singleShot(0, this, &ProgressBox::runWork);
}

void ProgressBox::runWork() {
    // With no work, scheduled_ is still set, so the box simply stays up until it is closed.
    if (!work_) return;
    QApplication::processEvents();
    work_(*this);
    // done_ is set before accept so that busy() is already false and the close is not refused. If
    // the work hid the box itself, accept is skipped.
    done_ = true;
    if (isVisible()) accept();
}

void ProgressBox::keyPressEvent(QKeyEvent* event) {
    // Escape does not cut the work short: the box goes when the work is done.
    if (event->key() == Qt::Key_Escape && busy()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ProgressBox::closeEvent(QCloseEvent* event) {
    // The title-bar close waits for the work too; the work itself may close the box.
    if ((event->spontaneous() || closeRequestedByUser(this)) && busy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

MeterBox::MeterBox(const std::string& text, const std::string& title, QWidget* owner) : ProgressBox(title, owner) {
    text_ = boxText(this, text, boxUnitsToPixels(12, 2, 80, 10));
    meter_ = new QProgressBar(this);
    meter_->setRange(0, 10);
    meter_->setValue(0);
    meter_->setTextVisible(false);
    meter_->setGeometry(boxUnitsToPixels(3, 15, 90, 10));
    // A meter has no text of its own, so this name is what a screen reader announces for it.
    meter_->setAccessibleName(QStringLiteral("Progreso"));
}

EvoBox::EvoBox(const std::string& first, const std::string& second, const std::string& title, QWidget* owner)
    : ProgressBox(title, owner) {
    first_ = boxText(this, first, boxUnitsToPixels(12, 2, 80, 10));
    second_ = boxText(this, second, boxUnitsToPixels(12, 11, 100, 10));
}

void MSGMETER(const MeterAction& action, const std::optional<std::string>& text, const std::optional<std::string>& title) {
    // The box lives on the stack; its meter and text are its children, so the references handed to
    // the action are valid only while the action runs inside exec.
    MeterBox box(text.value_or("Procesando..."), title.value_or(kWaitTitle));
    box.setWork([&](ProgressBox& self) {
        // Each call starts with a fresh flag, and nothing reads it after the action returns.
        bool flag = false;
        if (action) action(*box.meter(), *box.text(), self, flag);
    });
    box.exec();
    // The closing message appears after exec returns, whether the work finished or the box was
    // closed without work.
    showMessageBox(BoxKind::Information, "Proceso concluido", kitSettings().applicationTitle);
}

void MSGEVO(const EvoAction& action, const std::string& first, const std::string& second,
            const std::optional<std::string>& title) {
    EvoBox box(first, second, title.value_or(kWaitTitle));
    box.setWork([&](ProgressBox& self) {
        if (action) action(*box.first(), *box.second(), self);
    });
    box.exec();
}

void REFRESCA(const std::vector<QWidget*>& controls) {
    for (QWidget* control : controls) {
        // Null entries are skipped. Every non-null control is redrawn, but an edit field reloads
        // its value only when bound.
        if (!control) continue;
        if (auto* edit = qobject_cast<MaskedEdit*>(control); edit && edit->bound())
            edit->refresh();
        else if (auto* label = qobject_cast<Label*>(control))
            label->refresh();
        else if (auto* picker = qobject_cast<DatePicker*>(control))
            picker->refresh();
        control->update();
    }
}

// ---------------------------------------------------------------------------------------------
// The choice box

std::vector<AlertBox::Span> AlertBox::buttonSpans(const std::vector<std::string>& options) {
    int total = 0;
    for (const std::string& o : options) total += characters(o);
    // Example with "Aceptar", "Cancelar" and "Ayuda" (20 characters): F = 224 - 120 = 104, G = 104
    // / 4 = 26, and the widths are (42+26)/2 = 34, (48+26)/2 = 37 and (30+26)/2 = 28.
    const double free = kAlertWidthUnits - kUnitsPerCharacter * total;
    const double gap = free / static_cast<double>(options.size() + 1);
    std::vector<double> widths;
    for (const std::string& o : options) widths.push_back((kUnitsPerCharacter * characters(o) + gap) / 2);
    // A row that would run past the box's right edge (and cut its last caption) is narrowed to
    // fit, each button in proportion, the gaps kept.
    double buttons = 0;
    for (double w : widths) buttons += w;
    const double gaps = kAlertMarginUnits * static_cast<double>(options.size());
    const double room = kAlertBoxPx.width() / kBoxPixelsPerUnit - kAlertEdgeUnits - gaps;
    // Continuing the example: room = 112 - 3 - 18 = 91 and the buttons total 99, so each is scaled
    // by 91/99, giving 31.25, 34.01 and 25.74. The row then ends at 6 + 6 + 6 + 91 = 109. When
    // room is not positive, nothing is scaled.
    if (buttons > room && room > 0)
        for (double& w : widths) w *= room / buttons;
    std::vector<Span> spans;
    double left = kAlertMarginUnits;
    for (double width : widths) {
        spans.push_back({left, width});
        left += width + kAlertMarginUnits;
    }
    return spans;
}

AlertBox::AlertBox(const std::string& message, const std::vector<std::string>& options, int defaultOption,
                   const std::string& title, QWidget* owner)
    : QDialog(owner ? owner : activeOwner(), boxFlags()) {
    setModal(true);
    placeOnScreen(this, PanelFrame::TitleBar);
    setFont(kitFont());
    setWindowTitle(qs(title));
    setFixedSize(kAlertBoxPx);
    const int n = static_cast<int>(options.size());
    // Example: defaultOption 0 or 4 with three options both become 1, so default_ - 1 is always a
    // valid button index.
    default_ = defaultOption >= 1 && defaultOption <= n ? defaultOption : 1;

    message_ = new Label(this);
    message_->setBytes(message);
    // The message is 6 units per character, less 4, starting at the left edge.
    message_->setGeometry(boxUnitsToPixels(0, 2, kUnitsPerCharacter * characters(message) - 4, 15));
    // The message starts at the box's left edge: its text keeps off the border.
    message_->setContentsMargins(kTextGapPx, 0, 0, 0);

    const std::vector<Span> spans = buttonSpans(options);
    for (int i = 0; i < n; ++i) {
        const auto index = static_cast<std::size_t>(i);
        auto* button = new QPushButton(qs(options[index]), this);
        // The '&' mnemonic markers are stripped so readers say "Si", not "&Si". The button's own
        // caption keeps them.
        button->setAccessibleName(qs(options[index]).remove(QLatin1Char('&')));
        button->setGeometry(boxUnitsToPixels(spans[index].left, kAlertRowUnits, spans[index].width, kAlertButtonHeightUnits));
        button->installEventFilter(this);
        // The choice is 1-based, so button i answers i + 1.
        connect(button, &QPushButton::clicked, this, [this, i] {
            // A press of a button is a choice of it, also when it came without the focus.
            choice_ = i + 1;
            pressed_ = true;
            accept();
        });
        buttons_.push_back(button);
    }
}

void AlertBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centreOverScreen(this);
}

bool AlertBox::eventFilter(QObject* watched, QEvent* event) {
    // Focus moved by Tab or arrow keys updates choice_ without setting pressed_. A box left with
    // Escape therefore still answers -1.
    if (event->type() == QEvent::FocusIn)
        for (std::size_t i = 0; i < buttons_.size(); ++i)
            if (buttons_[i] == watched) choice_ = static_cast<int>(i) + 1;
    return QDialog::eventFilter(watched, event);
}

void AlertBox::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // The box drawn as a whole puts the focus on the default button; a button redrawing itself
    // (a tap, a focus change) draws only its own part and leaves the focus where the user put it.
    if (buttons_.empty() || !event->rect().contains(rect())) return;
    QPushButton* button = buttons_[static_cast<std::size_t>(default_ - 1)];
    if (!button->hasFocus()) button->setFocus(Qt::OtherFocusReason);
}

int ALERT(const std::string& message, const std::vector<std::string>& options, int defaultOption,
          const std::optional<std::string>& title) {
    // Without options there are no buttons to place, so the box is never built.
    if (options.empty()) {
        showMessageBox(BoxKind::Information, message, "Information");
        return -1;
    }
    AlertBox box(message, options, defaultOption, title.value_or(kitSettings().defaultBoxTitle));
    box.exec();
    return box.answer();
}

// ---------------------------------------------------------------------------------------------
// The date box

namespace {
// An empty Date maps to an invalid QDate and back, so emptiness survives both conversions.
QDate qdateOf(const Date& d) { return d.empty() ? QDate() : QDate(d.year(), d.month(), d.day()); }
Date dateOf(const QDate& d) { return d.isValid() ? Date::fromYmd(d.year(), d.month(), d.day()) : Date(); }
// The day before the first one the calendar knows stands for the empty date, shown blank.
const QDate kNoDate = QDate(1, 1, 1).addDays(-1);
}  // namespace

DatePicker::DatePicker(Date& value, QWidget* parent) : QDateEdit(parent), value_(value) {
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    // QDateEdit shows its special value text when the date equals the minimum, so kNoDate is
    // displayed as a blank.
    setMinimumDate(kNoDate);
    setSpecialValueText(QStringLiteral(" "));
    setMaximumDate(QDate(9999, 12, 31));
    calendarWidget()->installEventFilter(this);
    refresh();
    // The connection is made after the first refresh, and refresh blocks signals as well. Showing
    // the bound date therefore never writes back into it.
    connect(this, &QDateEdit::dateChanged, this, [this](QDate d) { value_ = dateOf(d); });
}

void DatePicker::refresh() {
    // Without the blocker, showing an empty date would fire dateChanged with kNoDate, which is a
    // valid QDate, and overwrite the empty date with dateOf of it.
    const QSignalBlocker quiet(this);
    setDate(value_.empty() ? kNoDate : qdateOf(value_));
}

// An empty date's calendar opens on today's month, with no day picked.
bool DatePicker::eventFilter(QObject* watched, QEvent* event) {
    // This only turns the calendar's page; no day is selected, so the bound date stays empty.
    if (watched == calendarWidget() && event->type() == QEvent::Show && value_.empty()) {
        const QDate today = QDate::currentDate();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
    return QDateEdit::eventFilter(watched, event);
}

DateBox::DateBox(const std::string& title, const std::string& prompt, const Date& date, QWidget* owner)
    : QDialog(owner ? owner : activeOwner(), boxFlags()), working_(date) {
    setModal(true);
    placeOnScreen(this, PanelFrame::TitleBar);
    setFont(kitFont());
    setWindowTitle(qs(title));
    setFixedSize(kDateBoxPx);

    prompt_ = new Label(this);
    prompt_->setBytes(prompt);
    prompt_->setGeometry(boxUnitsToPixels(12, 8, 100, 10));
    picker_ = new DatePicker(working_, this);
    picker_->setGeometry(boxUnitsToPixels(6, 18, 50, 12));
    picker_->setAccessibleName(prompt.empty() ? QStringLiteral("Fecha") : qs(prompt));
    ok_ = new QPushButton(QStringLiteral("&Ok"), this);
    ok_->setGeometry(boxUnitsToPixels(6, 41, 35, 12));
    // As the default button, Ok is pressed by Enter from the picker.
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancel_->setGeometry(boxUnitsToPixels(60, 41, 35, 12));
    connect(ok_, &QPushButton::clicked, this, [this] {
        confirmed_ = true;
        accept();
    });
    // Cancel, Escape and the title-bar close all leave confirmed_ false.
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    placeOnScreenAt(this, kDateBoxAtPx);
}

bool DMSGGET(const std::optional<std::string>& title, const std::string& prompt, Date& date) {
    DateBox box(title.value_or(std::string()), prompt, date);
    box.exec();
    // The caller's date is written only on confirmation; otherwise it is untouched.
    if (box.confirmed()) date = box.working();
    return box.confirmed();
}

// This overload forwards to the one that takes a message sink, passing the program's own messages.
void SENDTEXT(std::string_view text) { SENDTEXT(text, programMessages()); }

}  // namespace zentrav
