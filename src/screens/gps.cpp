// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/gps.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeySequence>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <chrono>
#include <vector>

#include "app/globals.h"
#include "core/number.h"
#include "core/text.h"
#include "gps/sky.h"
#include "gps/tgps.h"
#include "kit/controls.h"
#include "kit/dialog.h"
#include "kit/form.h"
#include "kit/maskededit.h"
#include "kit/messagebox.h"
#include "kit/qtext.h"
#include "kit/window.h"
#include "screens/rumbopanel.h"
#include "screens/skypanel.h"

namespace zentrav {

namespace {

constexpr const char* kTitle = "Zentrav GPS";
constexpr const char* kFirstPort = "COM4";
constexpr const char* kDegreesPicture = "999.999999";
// Longitudes west of 99 degrees need a fourth place.
constexpr const char* kLongitudePicture = "9999.999999";
constexpr int kPorts = 9;
constexpr int kMarkerTexts = 3;
constexpr int kMarkerTextLength = 25;  // a marker's text field holds 25 characters
constexpr int kFirstMarkerField = 4001;

std::string valueOf(const std::optional<std::string>& member) { return member.value_or(std::string()); }

// The status line: three lines of about 40 characters.
constexpr std::size_t kStatusLineChars = 40;
constexpr const char* kDot = " \xb7 ";       // the middle dot between the parts of a line
constexpr const char* kEllipsis = "\x85";     // "…"
// The age of a fix is shown from this many seconds on.
constexpr long long kShownAgeS = 2;
// A fix older than two ticks is no longer the receiver's position of now.
constexpr int kFreshFixMs = 2 * kGpsTickMs;

// A line cut to the status line's width: a long name loses its middle (its start and its end tell
// receivers apart), anything else its end.
std::string fitted(const std::string& line) {
    if (line.size() <= kStatusLineChars) return line;
    const std::size_t room = kStatusLineChars - 1;
    return line.substr(0, room - room / 3) + kEllipsis + line.substr(line.size() - room / 3);
}

std::string joined(const std::vector<std::string>& parts) {
    std::string line;
    for (const std::string& p : parts) {
        if (p.empty()) continue;
        if (!line.empty()) line += kDot;
        line += p;
    }
    return line;
}

long long secondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - t).count();
}

// A field's text light grey while it shows no live fix, as the texts of disabled buttons are;
// `live` is the field's own palette.
void showStale(QWidget* field, const QPalette& live, bool stale) {
    QPalette palette = live;
    if (stale) palette.setColor(QPalette::Disabled, QPalette::Text, live.color(QPalette::Disabled, QPalette::ButtonText));
    if (palette != field->palette()) field->setPalette(palette);
}

}  // namespace

GpsScreen::GpsScreen()
    : port_(kFirstPort), window_(new Window(QString::fromLatin1(kTitle))), timers_(window_),
      sound_([] { QApplication::beep(); }) {
    setParent(window_);
    window_->setAttribute(Qt::WA_DeleteOnClose);
    // The receiver has no window of its own: its reception timer belongs to this one.
    gps_ = std::make_unique<TGps>(GpsPlatform{timers_, waiter_, programMessages(), cursors_});
    QtTimerFactory timers(window_);
    refresh_ = timers.createTimer(kRefreshMs, [this] {
        if (refresh_) UPDATECONTROLS(*window_, *refresh_);
    });
    createControls();
    createLogControls();
    window_->onCloseCheck([this] { return closeCheck(); });
    // Escape closes the window in every state, also where no button does (after a failed open).
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window_);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, window_, [this] { window_->close(); });
    // A decoded sentence reaches the screen at once, not at the next refresh.
    gps_->onChange([this] { refreshControls(); });
}

GpsScreen::~GpsScreen() = default;

// The window's controls, in creation order (which is the order of the refresh). Pixels within
// the window; every field is disabled and shows a receiver member.
void GpsScreen::createControls() {
    Window& w = *window_;
    Form& form = w.form();
    TGps& gps = *gps_;

    auto label = [&](const char* text, QRect at) {
        auto* l = w.addControl(new Label, Form::kNoId, at);
        l->setBytes(text);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setContentsMargins(0, 0, 2, 0);  // a little air before the field it names
    };
    auto field = [&](const char* name, QRect at, std::function<std::string()> read, bool rightAligned = false) {
        auto* f = new MaskedEdit;
        f->bindDisplay(std::move(read));
        f->setAccessibleName(QString::fromLatin1(name));
        if (rightAligned) f->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        w.addControl(f, Form::kNoId, at, [this, f, live = f->palette()] {
            f->refresh();
            showStale(f, live, stale());
        });
        form.enableWhen(f, [] { return false; });
    };

    //      text / member                        top  left  width  height
    label("Fecha", {5, 5, 53, 20});
    field("Fecha", {60, 5, 80, 20}, [&gps] { return valueOf(gps.cDate); });
    field("Hora", {145, 5, 60, 20}, [&gps] { return valueOf(gps.cTime); });
    label("Lat.", {5, 27, 53, 20});
    field("Lat.", {60, 27, 80, 20}, [&gps] { return valueOf(gps.cLat); });
    field("N/S", {145, 27, 20, 20}, [&gps] { return valueOf(gps.cNS); });
    label("Long.", {5, 50, 53, 20});
    field("Long.", {60, 50, 80, 20}, [&gps] { return valueOf(gps.cLong); });
    field("E/W", {145, 50, 20, 20}, [&gps] { return valueOf(gps.cEW); });
    label("Lat dec.", {5, 72, 50, 20});
    // Connected to a receiver that has given no position yet, the decimal degrees show none: 0,0 is
    // a place, and not where the user stands.
    auto noPosition = [&gps] { return gps.Connect() && !gps.hasPosition; };
    field("Lat dec.", {60, 72, 80, 20},
          [&gps, noPosition] { return noPosition() ? std::string() : fixedFormat(gps.nLat, kDegreesPicture); }, true);
    label("Lon dec.", {5, 94, 50, 20});
    field("Lon dec.", {60, 94, 80, 20},
          [&gps, noPosition] { return noPosition() ? std::string() : fixedFormat(gps.nLong, kLongitudePicture); }, true);
    label("Fix", {5, 118, 50, 20});
    field("Fix", {60, 116, 30, 20}, [&gps] { return gps.cFix; });
    label("Sats", {80, 118, 50, 20});
    field("Sats", {130, 116, 30, 20}, [&gps] { return valueOf(gps.cSats); });
    label("Alt.", {5, 140, 50, 20});
    field("Alt.", {60, 138, 60, 20}, [&gps] { return valueOf(gps.cAlt); });
    label("Veloc.", {5, 162, 50, 20});
    field("Veloc.", {60, 160, 60, 20}, [&gps] { return valueOf(gps.cSpeed); });
    label("Locator.", {5, 184, 50, 20});
    field("Locator.", {60, 182, 60, 20}, [&gps] { return valueOf(gps.cLoc); });
    label("Com Gps", {5, 206, 50, 20});

    auto* ports = new DropDown;
    for (int n = 1; n <= kPorts; ++n) ports->addItem(QStringLiteral("COM%1").arg(n));
    ports->setAccessibleName(QStringLiteral("Com Gps"));
    w.addControl(ports, Form::kNoId, {60, 204, 50, 20});
    ports->bindText(port_);
    form.enableWhen(ports, [&gps] { return !gps.lGps; });
    ports_ = ports;

    auto* connect = w.addControl(new QPushButton(QStringLiteral("CONECTAR")), Form::kNoId, {5, 244, 95, 25});
    form.enableWhen(connect, [&gps] { return !gps.Connect(); });
    form.onClick(connect, [this] {
        // The first fix after connecting gives the square the station stands in, unannounced.
        squares_.reset();
        newSquare_.reset();
        // The port's number is the fourth character of its name ("COM4" gives 4).
        gps_->Conecta(port_.size() > 3 ? port_[3] - '0' : 0);
        refresh_->start();  // also after a failed open
        refreshControls();  // the status line says at once what came of it
    });

    auto* disconnect = w.addControl(new QPushButton(QStringLiteral("DESCONECTAR")), Form::kNoId, {110, 244, 95, 25});
    form.enableWhen(disconnect, [&gps] { return gps.Connect(); });
    form.onClick(disconnect, [this] {
        refresh_->stop();
        gps_->Desconecta();
        window_->close();
    });
}

// After the 27 controls: the status line below the buttons, and "LOG", "MARCA", "CIELO" and
// "RUMBO" in the free column right of the altitude, speed and locator.
void GpsScreen::createLogControls() {
    Window& w = *window_;
    Form& form = w.form();
    TGps& gps = *gps_;

    auto* status = new Label;
    status->setAccessibleName(QStringLiteral("Estado"));
    status->setWordWrap(false);
    status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    status->bind([this] { return statusText(); });
    // A status line readers follow: told when the link or the kind of fix changes, not at every
    // second the fix grows older nor at every new HDOP (kit/controls.h).
    status->setLive([this] {
        return linkWords(gps_->status()) + "|" + std::to_string(static_cast<int>(gps_->quality)) + "|" +
               (gps_->fixHeld() ? std::to_string(gps_->sky().mode) : "-");
    });
    w.addControl(status, Form::kNoId, {5, 272, 232, 46}, [status] { status->refresh(); });
    status_ = status;

    auto* log = w.addControl(new QCheckBox(QStringLiteral("LOG")), Form::kNoId, {130, 138, 60, 20});
    log->setAccessibleName(QStringLiteral("LOG"));
    form.onClick(log, [this, log, status] {
        gps_->Log(log->isChecked());
        status->refresh();
    });
    log_ = log;

    // A marker needs a fix: the button follows it at every refresh.
    auto* marca = new QPushButton(QStringLiteral("MARCA"));
    marca->setEnabled(false);
    w.addControl(marca, Form::kNoId, {130, 160, 105, 20},
                 [marca, &gps] { marca->setEnabled(gps.Connect() && gps.fixHeld() && gps.cDate.has_value()); });
    form.onClick(marca, [this] { askMarker(); });

    // The sky, on a panel over the screen.
    auto* cielo = w.addControl(new QPushButton(QStringLiteral("CIELO")), Form::kNoId, {130, 182, 105, 20});
    form.onClick(cielo, [this] {
        if (!sky_) sky_ = new SkyPanel(window_);
        sky_->open(*gps_);
    });

    // The path to a target and the station's square, on a panel over the screen.
    auto* rumbo = w.addControl(new QPushButton(QStringLiteral("RUMBO")), Form::kNoId, {130, 204, 105, 20});
    form.onClick(rumbo, [this] {
        if (!rumbo_) rumbo_ = new RumboPanel(window_);
        rumbo_->open(*gps_, stale());
    });

    // The list says what each item opens, before any CONECTAR.
    connect(ports_, &QComboBox::currentIndexChanged, status, [status] { status->refresh(); });
}

// Three lines:
//   COM4: automático · gpsd /dev/ttyACM0       what the port opens (and what was found)
//   Conectado · 9600 bd · LOG: 12 · 1 marca    the link, and what was logged
//   3D · HDOP 0.9 · 9/23 sat · hace 0 s        the fix and the sky, and the fix's age
//   Sin posición · 12 en vista, 5 con señal    ... or why there is none yet
std::string GpsScreen::statusText() const {
    const GpsStatus s = gps_->status();
    const bool connected = s.link != GpsLink::Idle && s.link != GpsLink::OpenFailed && s.link != GpsLink::Disconnected;
    // Before CONECTAR the line follows the list; after, it names the port connected.
    const int port = connected && s.port ? s.port : (ports_ ? ports_->currentIndex() + 1 : 0);
    std::string first = portDescription(port);
    if (connected && !s.chosen.empty()) first += kDot + fromUtf8(s.chosen);

    std::vector<std::string> second;
    if (s.link == GpsLink::Reconnecting) {
        second.push_back("Reconectando");  // to what, the first line says
    } else if (s.link != GpsLink::Idle) {
        second.push_back(linkWords(s));
        if (s.baud && s.link != GpsLink::Hunting && s.link != GpsLink::Searching && !gps_->logStopped())
            second.push_back(std::to_string(s.baud) + " bd");
    }
    if (gps_->logStopped()) second.push_back("LOG detenido: " + *gps_->logStopped());
    else if (gps_->lLog) second.push_back("LOG: " + std::to_string(s.records));
    if (s.markers) second.push_back(std::to_string(s.markers) + (s.markers == 1 ? " marca" : " marcas"));

    std::vector<std::string> third;
    bool notice = false;  // of a new square
    const bool searching = s.link == GpsLink::Searching || s.link == GpsLink::Looking || s.link == GpsLink::Connecting;
    if (connected && !searching) {
        const FixQuality q = gps_->quality;
        const bool heard = q != FixQuality::Unknown || gps_->sky().satellitesSent;
        if (q == FixQuality::Manual) third.push_back("Manual");
        else if (q == FixQuality::Simulated) third.push_back(fromUtf8("Simulación"));
        else if (q == FixQuality::Estimated && gps_->fixHeld()) third.push_back("Estimada");
        if (gps_->fixHeld() && newSquare_ &&
            std::chrono::steady_clock::now() - newSquare_->second < std::chrono::milliseconds(kNewSquareNoticeMs)) {
            // In place of the sky's words for a while; the fix's age goes first when the line is full.
            third.push_back("Nuevo cuadrado " + newSquare_->first);
            notice = true;
        } else if (gps_->fixHeld()) {
            third.push_back(skyWords(*gps_));
        } else if (heard) {
            if (q != FixQuality::Manual && q != FixQuality::Simulated) third.push_back(fromUtf8("Sin posición"));
            if (gps_->sky().satellitesSent) third.push_back(skyWords(*gps_));
            else if (gps_->cSats) third.push_back(std::to_string(satellitesInUse(*gps_)) + " sat");
        }
    }
    // The fix's age once it is older than the receiver's usual second: a live fix needs none, and
    // the line then changes only when there is news.
    if (s.lastFix && secondsSince(*s.lastFix) >= kShownAgeS) {
        third.push_back((third.empty() ? "Pos. de hace " : "hace ") + std::to_string(secondsSince(*s.lastFix)) + " s");
        if (notice && joined(third).size() > kStatusLineChars) third.pop_back();
    }

    std::string text = fitted(first);
    if (!second.empty()) text += "\n" + fitted(joined(second));
    if (!third.empty()) text += (second.empty() ? "\n\n" : "\n") + fitted(joined(third));
    return text;
}

bool GpsScreen::stale() const {
    const FixQuality q = gps_->quality;
    return gps_->status().link != GpsLink::Receiving || !gps_->fixHeld() || q == FixQuality::Manual ||
           q == FixQuality::Simulated;
}

void GpsScreen::refreshControls() {
    // A new square sounds once, without waiting for the sound, and stands on the status line.
    if (const std::optional<std::string> square = squares_.feed(*gps_)) {
        newSquare_.emplace(*square, std::chrono::steady_clock::now());
        if (sound_) sound_();
    }
    for (QWidget* control : window_->form().controls()) window_->form().refresh(control);
    if (sky_ && sky_->isVisible()) sky_->refresh(*gps_);
    if (rumbo_ && rumbo_->isVisible()) rumbo_->refresh(*gps_, stale());
    tellLogFailure();
}

// A log that could not be written: LOG unticked (the receiver has switched it off), and the
// reason in a box, shown from the event loop so that nothing of the receiver waits for it.
void GpsScreen::tellLogFailure() {
    if (gps_->logStopped() && log_ && log_->isChecked()) log_->setChecked(false);
    const std::optional<LogFailure> failure = gps_->takeLogFailure();
    if (!failure) return;
    QTimer::singleShot(0, window_, [text = logFailureText(*failure)] { programMessages().stop(text, kTitle); });
}

// The marker's three texts in one small box; "Aceptar" adds the marker, "Cancelar" and Escape add
// nothing.
void GpsScreen::askMarker() {
    // A position that is not the receiver's of now is marked only when the user says so.
    const GpsStatus status = gps_->status();
    const long long age = status.lastFix ? secondsSince(*status.lastFix) : 0;
    const bool fresh = status.lastFix && std::chrono::steady_clock::now() - *status.lastFix <
                                             std::chrono::milliseconds(kFreshFixMs);
    if ((status.link != GpsLink::Receiving || !fresh) &&
        !programMessages().question("La posici\xf3n tiene " + std::to_string(age) + " s. \xbfMarcar igualmente?", "Marca"))
        return;
    std::string texts[kMarkerTexts];
    // Owned by the window while it runs; gone with it if the window goes first.
    QPointer<Dialog> box = new Dialog(QStringLiteral("Marca"), QSize(220, 120), window_);
    const std::string picture(kMarkerTextLength, 'X');
    for (int i = 0; i < kMarkerTexts; ++i) {
        const QString caption = QStringLiteral("Texto %1").arg(i + 1);
        auto* label = box->addControl(new Label, Form::kNoId, {5, 8 + 25 * i, 50, 20});
        label->setBytes(caption.toStdString());
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* field = box->addControl(new MaskedEdit, kFirstMarkerField + i, {60, 8 + 25 * i, 152, 20});
        field->bindText(texts[i], picture);
        field->setAccessibleName(caption);
    }
    box->addControl(new QPushButton(QStringLiteral("Aceptar")), Dialog::kOkId, {20, 88, 85, 24});
    box->addControl(new QPushButton(QStringLiteral("Cancelar")), Dialog::kCancelId, {115, 88, 85, 24});
    bool accepted = false;
    Dialog* dialog = box.data();
    box->onClick(Dialog::kOkId, [&accepted, dialog] {
        accepted = true;
        dialog->accept();
    });
    box->onClick(Dialog::kCancelId, [dialog] { dialog->reject(); });
    box->run();
    delete box.data();
    if (!accepted || !gps_->oTimer) return;
    gps_->AddMarker(RTRIM(texts[0]), RTRIM(texts[1]), RTRIM(texts[2]));
    refreshControls();
}

bool GpsScreen::closeCheck() {
    // The refresh timer goes first, then the receiver ends: its timer, a pending read, the port.
    if (refresh_) refresh_->stop();
    refresh_.reset();
    gps_->End();
    return true;
}

bool UPDATECONTROLS(Window& window, Timer& timer) {
    timer.stop();
    for (QWidget* control : window.form().controls()) window.form().refresh(control);
    timer.start();
    return true;
}

bool GPS() {
    auto* screen = new GpsScreen;
    Window* window = &screen->window();
    // A window still open when the application ends goes with the main window.
    if (OWND) QObject::connect(OWND, &QObject::destroyed, window, [window] { delete window; });
    window->showWindow();
    return true;
}

}  // namespace zentrav
