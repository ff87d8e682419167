// SPDX-License-Identifier: GPL-3.0-or-later
// Ready-made boxes for the program's screens: two progress boxes whose work runs once they are on
// screen (MSGMETER, MSGEVO), a choice box with a row of buttons (ALERT), a date entry box
// (DMSGGET), and the services beside them (REFRESCA, AJUSTA, SENDTEXT).
//
// Every box is built in code, has a title bar and is modal. Its own size is in pixels; the
// controls inside it are placed in layout units of two pixels, measured in the box's client area.
#pragma once

#include <QDateEdit>
#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date.h"
#include "core/value.h"

class QProgressBar;
class QPushButton;

namespace zentrav {

class Label;
class MaskedEdit;

// The controls of a box built in code count two pixels a unit; each edge is converted on its own
// (rounded), so that controls that meet in units meet in pixels.
constexpr double kBoxPixelsPerUnit = 2.0;
QRect boxUnitsToPixels(double x, double y, double width, double height);

// The owner of a box that names none: the active modal box, else the active window, else the pocket
// screen.
QWidget* activeOwner();

// Justifies an edit field in place (util/helpers.h, ajustaText): its value, stripped and rid of
// inner spaces, filled to the field's width with `fill` (default "0") on the side `side` ("D",
// the default, or "I"); another side code leaves the value alone. Redisplays the field and
// answers true, so that it serves as the field's leaving action.
bool AJUSTA(MaskedEdit& field, const Value& fill = {}, const Value& side = {});

// The progress box of MSGMETER and MSGEVO (190 x 60 pixels, centred). Its work, when it has one,
// runs once, right after the box is first drawn (pending events are processed once before, so that
// the box is complete on screen), and the box closes when the work returns. The user cannot close
// it meanwhile; the work may close it itself. A box without work stays until it is closed.
class ProgressBox : public QDialog {
    Q_OBJECT
public:
    explicit ProgressBox(const std::string& title, QWidget* owner = nullptr);

    void setWork(std::function<void(ProgressBox&)> work) { work_ = std::move(work); }
    bool workDone() const { return done_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void runWork();
    bool busy() const { return work_ && !done_; }

    std::function<void(ProgressBox&)> work_;
    bool scheduled_ = false;
    bool done_ = false;
};

// The box of MSGMETER: a text, black on white, over a meter of range 0 to 10 at position 0.
class MeterBox : public ProgressBox {
    Q_OBJECT
public:
    MeterBox(const std::string& text, const std::string& title, QWidget* owner = nullptr);
    QProgressBar* meter() const { return meter_; }
    Label* text() const { return text_; }

private:
    QProgressBar* meter_ = nullptr;
    Label* text_ = nullptr;
};

// The box of MSGEVO: two lines of text, black on white.
class EvoBox : public ProgressBox {
    Q_OBJECT
public:
    EvoBox(const std::string& first, const std::string& second, const std::string& title, QWidget* owner = nullptr);
    Label* first() const { return first_; }
    Label* second() const { return second_; }

private:
    Label* first_ = nullptr;
    Label* second_ = nullptr;
};

// MSGMETER: a text (default "Procesando...") over a meter (range 0 to 10, position 0), titled
// `title` (default "Espere por favor"). The action gets (meter, text, box, flag) and moves the
// meter itself; the flag is false on entry and not read afterwards. Then an information box
// "Proceso concluido", titled with the application's name and version.
using MeterAction = std::function<void(QProgressBar& meter, Label& text, QDialog& box, bool& flag)>;
void MSGMETER(const MeterAction& action = {}, const std::optional<std::string>& text = {},
              const std::optional<std::string>& title = {});

// MSGEVO: two lines of text (default empty) titled `title` (default "Espere por favor"); the action
// gets (first line, second line, box). No closing message.
using EvoAction = std::function<void(Label& first, Label& second, QDialog& box)>;
void MSGEVO(const EvoAction& action = {}, const std::string& first = {}, const std::string& second = {},
            const std::optional<std::string>& title = {});

// Makes each control reload what it shows from what it is bound to (a text its text, an edit field
// its value, a date picker its date) and redraw; a control bound to nothing is only redrawn.
void REFRESCA(const std::vector<QWidget*>& controls);

// The choice box of ALERT (224 x 100 pixels, centred): the message, then one button per option in
// a row. Whenever a button takes the focus it becomes the current choice; each time the box is
// drawn as a whole (first shown, uncovered) the focus goes to the default button.
class AlertBox : public QDialog {
    Q_OBJECT
public:
    // `defaultOption` counts from 1; outside 1 to the number of options it is 1.
    AlertBox(const std::string& message, const std::vector<std::string>& options, int defaultOption,
             const std::string& title, QWidget* owner = nullptr);

    Label* message() const { return message_; }
    const std::vector<QPushButton*>& buttons() const { return buttons_; }
    int defaultOption() const { return default_; }
    // The option whose button had the focus last (0 before any), and the answer: that option when
    // a button was pressed, -1 when the box was closed any other way.
    int choice() const { return choice_; }
    int answer() const { return pressed_ ? choice_ : -1; }

    // The button geometry in layout units: all on one row at y 18, 13 high; with F = 224 - 6 x (the
    // characters of all options) and G = F / (n + 1), button i is (6 x its characters + G) / 2 wide;
    // the first starts at 6, each next one 6 after the right edge of the one before. A row that
    // would run past the box's right edge is narrowed to end 3 units before it, every button in
    // proportion, so that no caption is cut.
    struct Span {
        double left;
        double width;
    };
    static std::vector<Span> buttonSpans(const std::vector<std::string>& options);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Label* message_ = nullptr;
    std::vector<QPushButton*> buttons_;
    int default_ = 1;
    int choice_ = 0;
    bool pressed_ = false;
};

// ALERT: the chosen option's position (from 1), or -1 (Escape, the title-bar close). Without
// options it shows the message in an information box titled "Information" and answers -1. The
// default title is the kit's default box title (kitSettings()).
int ALERT(const std::string& message = {}, const std::vector<std::string>& options = {}, int defaultOption = 0,
          const std::optional<std::string>& title = {});

// The platform's date picker, bound to a date: it shows the date, blank when the date is empty
// (its calendar then opens on today's month), and every change the user makes goes into it. An
// empty date stays empty until the user picks a day.
class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DatePicker(Date& value, QWidget* parent = nullptr);
    // Shows the bound date again.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Date& value_;
};

// The date box of DMSGGET: 190 x 120 pixels with its top-left corner at 23, 15 of the screen; the
// prompt, a date picker bound to a working copy of the date, "&Ok" (the default button) and
// "&Cancelar".
class DateBox : public QDialog {
    Q_OBJECT
public:
    DateBox(const std::string& title, const std::string& prompt, const Date& date, QWidget* owner = nullptr);

    Label* prompt() const { return prompt_; }
    DatePicker* picker() const { return picker_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The working copy, and whether "&Ok" closed the box.
    const Date& working() const { return working_; }
    bool confirmed() const { return confirmed_; }

private:
    Date working_;
    Label* prompt_ = nullptr;
    DatePicker* picker_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool confirmed_ = false;
};

// DMSGGET: true when the user confirmed with "&Ok"; only then does `date` receive the date picked.
// An empty date stays empty unless the user picks a day.
// An absent title gives a box with an empty title.
bool DMSGGET(const std::optional<std::string>& title, const std::string& prompt, Date& date);

// Sends the text to the printer port (platform/printer.h), with the program's message boxes and
// the pause of SLEEP.
void SENDTEXT(std::string_view text);

}  // namespace zentrav
