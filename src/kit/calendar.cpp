// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/calendar.h"

#include <QComboBox>
#include <QShowEvent>

#include <array>

#include "core/number.h"
#include "core/text.h"
#include "kit/boxes.h"
#include "kit/controls.h"
#include "kit/dialog.h"
#include "kit/flatbutton.h"
#include "kit/maskededit.h"
#include "kit/qtext.h"

namespace zentrav {

namespace {

// The dialog's fixed size in pixels.
constexpr QSize kCalendarPx{200, 190};
// The system font at a height of 10 pixels.
constexpr int kCalendarFontPixels = 10;
// Program colours put red in the lowest byte: white has all three bytes at 255, and 16711680 has
// only the blue byte at 255.
constexpr std::uint32_t kHeaderTextColor = 16777215;  // white
constexpr std::uint32_t kHeaderBackColor = 16711680;  // blue
// Navigation modes.
constexpr int kMonthChosen = 1;
// The mode numbers accepted by move(); modes other than these make it return at once.
constexpr int kPreviousYear = 3;
constexpr int kNextYear = 4;
// Navigation that would leave this range of years does nothing.
constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

// The names are written here in UTF-8 and kept in the program's single-byte character set.
const std::array<std::string, 12>& months() {
    // Built once, at the first call, and converted from UTF-8 to the program's character set.
    static const std::array<std::string, 12> names = {
        fromUtf8("Enero"),  fromUtf8("Febrero"), fromUtf8("Marzo"),      fromUtf8("Abril"),
        fromUtf8("Mayo"),   fromUtf8("Junio"),   fromUtf8("Julio"),      fromUtf8("Agosto"),
        fromUtf8("Septiembre"), fromUtf8("Octubre"), fromUtf8("Noviembre"), fromUtf8("Diciembre")};
    return names;
}

const std::array<std::string, 7>& weekdays() {
    static const std::array<std::string, 7> names = {fromUtf8("Lunes"),   fromUtf8("Martes"), fromUtf8("Miércoles"),
                                                     fromUtf8("Jueves"),  fromUtf8("Viernes"), fromUtf8("Sábado"),
                                                     fromUtf8("Domingo")};
    return names;
}

QFont calendarFont() {
    QFont font = kitFont();
    font.setPixelSize(kCalendarFontPixels);
    return font;
}

// The Monday on or before the first day of the date's month.
Date gridStart(const Date& date) {
    const Date first = Date::fromYmd(date.year(), date.month(), 1);
    // dayOfWeek counts Monday as 1. If the first of the month is a Wednesday (3), the grid starts
    // 2 days earlier; if it is a Monday, the grid starts on the first itself.
    return first.addDays(-(first.dayOfWeek() - 1));
}

}  // namespace

// A month outside 1 to 12 or a weekday outside 1 to 7 throws std::out_of_range from at().
const std::string& monthName(int month) { return months().at(static_cast<std::size_t>(month - 1)); }
const std::string& weekdayName(int weekday) { return weekdays().at(static_cast<std::size_t>(weekday - 1)); }

std::string DDATETOSTRING(const Date& date) {
    if (date.empty()) return {};
    return weekdayName(date.dayOfWeek()) + ", " + padLeft(std::to_string(date.day()), 2) + " " +
           monthName(date.month()) + " " + padLeft(std::to_string(date.year()), 4);
}

std::string calendarHeader() {
    std::string header = "  ";
    // Each weekday takes 3 + 4 = 7 characters, so the header is 2 + 7 × 7 = 51 characters.
    for (int day = 1; day <= 7; ++day) header += weekdayName(day).substr(0, 3) + "    ";
    return header;
}

CalendarDialog::CalendarDialog(const Date& start, const std::optional<std::string>& prompt, const Date& today,
                               QWidget* owner)
    : QDialog(owner ? owner : activeOwner()), start_(start), today_(today), calendar_(start), year_(start.year()) {
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    placeOnScreen(this, PanelFrame::TitleBar);
    setFont(calendarFont());
    setFixedSize(kCalendarPx);
    setWindowTitle(qs(prompt ? *prompt : DDATETOSTRING(start)));

    monthList_ = new QComboBox(this);
    for (int m = 1; m <= 12; ++m) monthList_->addItem(qs(monthName(m)));
    // Set before the signal is connected, so choosing the starting month does not fire a
    // navigation.
    monthList_->setCurrentIndex(start.month() - 1);
    monthList_->setMaxVisibleItems(12);
    monthList_->setGeometry(boxUnitsToPixels(5.6, 4.5, 40, 11));
    monthList_->setAccessibleName(QStringLiteral("Mes"));
    // An index of -1, from a list with nothing chosen, is ignored; item index 0 is month 1.
    connect(monthList_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) MOVECALENDAR(*this, kMonthChosen, index + 1);
    });

    previousYear_ = new FlatButton(this);
    previousYear_->setText(QStringLiteral("-"));
    previousYear_->setBordered(true);
    previousYear_->setGeometry(boxUnitsToPixels(60, 6.6, 8, 8.3));
    previousYear_->setAccessibleName(QStringLiteral("Año anterior"));
    connect(previousYear_, &FlatButton::clicked, this, [this] { MOVECALENDAR(*this, kPreviousYear); });

    nextYear_ = new FlatButton(this);
    nextYear_->setText(QStringLiteral("+"));
    nextYear_->setBordered(true);
    nextYear_->setGeometry(boxUnitsToPixels(86, 6.6, 8, 8.3));
    nextYear_->setAccessibleName(QStringLiteral("Año siguiente"));
    connect(nextYear_, &FlatButton::clicked, this, [this] { MOVECALENDAR(*this, kNextYear); });

    yearField_ = new MaskedEdit(this);
    // The field re-reads year_ on each refresh, in four digits.
    yearField_->bind("9999", [this] { return fixedFormat(year_, "9999"); });
    yearField_->setGeometry(boxUnitsToPixels(69.6, 5.5, 14, 9));
    yearField_->setAccessibleName(QStringLiteral("Año"));

    header_ = new Label(this);
    header_->setBytes(calendarHeader());
    header_->setColor(kHeaderTextColor);
    QPalette blue = header_->palette();
    blue.setColor(QPalette::Window, colorOf(kHeaderBackColor));
    header_->setPalette(blue);
    header_->setAutoFillBackground(true);
    header_->setGeometry(boxUnitsToPixels(0, 21.5, 110, 6));

    // 6 rows of 7 buttons, 42 cells. Column c sits at 14c - 12 units and row r at 20 + 10r units.
    // Each button's lambda holds its cell index (0 to 41, row by row), which is the index into
    // dayDates_.
    for (int row = 1; row <= kCalendarWeeks; ++row)
        for (int column = 1; column <= 7; ++column) {
            auto* day = new FlatButton(this);
            day->setGeometry(boxUnitsToPixels(14 * column - 12, 20 + 10 * row, 12, 10));
            const int cell = static_cast<int>(days_.size());
            connect(day, &FlatButton::clicked, this, [this, cell] { pick(cell); });
            days_.push_back(day);
        }
    dayDates_.resize(days_.size());
    layDays(start_);
}

void CalendarDialog::layDays(const Date& marked) {
    const Date first = gridStart(marked);
    for (std::size_t i = 0; i < days_.size(); ++i) {
        // Cell i is i days after the grid's Monday.
        const Date date = first.addDays(static_cast<long>(i));
        FlatButton* day = days_[i];
        dayDates_[i] = date;
        if (date.empty()) {  // past the last day the calendar knows
            day->setText(QString());
            day->setEnabled(false);
            day->setSunken(false);
            continue;
        }
        // The first test that matches wins, so today stays red even when it is the marked date.
        std::uint32_t color = kOtherColor;
        if (date == today_)
            color = kTodayColor;
        else if (date == marked)
            color = kMarkedColor;
        else if (date.month() == marked.month() && date.year() == marked.year())
            color = kMonthColor;
        day->setText(qs(padLeft(std::to_string(date.day()), 2)));
        day->setTextColor(color);
        day->setSunken(date == marked);
        day->setEnabled(true);
        day->setAccessibleName(qs(DDATETOSTRING(date)));
    }
}

void CalendarDialog::move(int mode, int month) {
    int day = calendar_.day();
    int m = calendar_.month();
    int year = calendar_.year();
    switch (mode) {
    case kMonthChosen:
        // A month outside 1 to 12 returns before anything changes.
        if (month < 1 || month > 12) return;
        m = month;
        break;
    case kPreviousYear: --year; break;
    case kNextYear: ++year; break;
    default: return;
    }
    // A year out of range also returns before any button or title changes.
    if (year < kFirstYear || year > kLastYear) return;

    // Raises every flat button, the year buttons included; layDays then presses only the new
    // date's button.
    for (FlatButton* button : findChildren<FlatButton*>()) button->setSunken(false);
    while (day > daysInMonth(year, m)) --day;
    const Date moved = Date::fromYmd(year, m, day);
    setWindowTitle(qs(DDATETOSTRING(moved)));
    // Set before the refresh below, so the year field shows the new year.
    year_ = year;
    layDays(moved);
    calendar_ = moved;
    REFRESCA({yearField_, header_, monthList_, previousYear_, nextYear_});
    for (FlatButton* d : days_) d->update();
}

void CalendarDialog::pick(int cell) {
    // Only this path sets picked_; done(1) ends exec() with 1.
    picked_ = dayDate(cell);
    done(1);
}

void CalendarDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred at every showing; the focus starts on the "+" button.
    centreOverScreen(this);
    nextYear_->setFocus(Qt::OtherFocusReason);
}

void MOVECALENDAR(CalendarDialog& dialog, int mode, int month) { dialog.move(mode, month); }

Date MSGDATE(const Date& date, const std::optional<std::string>& prompt, MaskedEdit* field,
             const std::function<Date()>& today) {
    // The format comes back however the call ends.
    struct FormatKept {
        std::string saved = dateSettings().format;
        ~FormatKept() { dateSettings().format = saved; }
    } kept;
    // The calendar keeps four-digit years only if the saved format already had them.
    const bool century = kept.saved.find("yyyy") != std::string::npos;
    dateSettings().format = century ? "dd/mm/yyyy" : "dd/mm/yy";

    Date now = today ? today() : Date::today();
    // An empty date from the supplied function falls back to the clock.
    if (now.empty()) now = Date::today();
    const Date start = date.empty() ? now : date;

    CalendarDialog dialog(start, prompt, now);
    dialog.exec();
    // Only a tap picks a date: closed another way, the date given comes back, an empty one empty.
    const Date result = dialog.picked().value_or(date);
    if (field) {
        // Written while the temporary format is still set: `kept` restores the format only when
        // the function returns.
        field->varPut(DTOC(result));
        field->refresh();
    }
    return result;
}

}  // namespace zentrav
