#include "screens/gps.h"

#include <QCheckBox>
#include <QKeySequence>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

#include <chrono>

#include "app/globals.h"
#include "core/number.h"
#include "core/text.h"
#include "gps/tgps.h"
#include "kit/controls.h"
#include "kit/dialog.h"
#include "kit/form.h"
#include "kit/maskededit.h"
#include "kit/messagebox.h"
#include "kit/qtext.h"
#include "kit/window.h"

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

// A field's text light grey while it shows no live fix, as the texts of disabled buttons are;
// `live` is the field's own palette.
void showStale(QWidget* field, const QPalette& live, bool stale) {
    QPalette palette = live;
    if (stale) palette.setColor(QPalette::Disabled, QPalette::Text, live.color(QPalette::Disabled, QPalette::ButtonText));
    if (palette != field->palette()) field->setPalette(palette);
}

}  // namespace

GpsScreen::GpsScreen()
    : port_(kFirstPort), window_(new Window(QString::fromLatin1(kTitle))), timers_(window_) {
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
    field("Lat dec.", {60, 72, 80, 20}, [&gps] { return fixedFormat(gps.nLat, kDegreesPicture); }, true);
    label("Lon dec.", {5, 94, 50, 20});
    field("Lon dec.", {60, 94, 80, 20}, [&gps] { return fixedFormat(gps.nLong, kLongitudePicture); }, true);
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
    w.addControl(ports, Form::kNoId, {60, 204, 50, 20}, [ports] { ports->update(); });
    ports->bindText(port_);
    form.enableWhen(ports, [&gps] { return !gps.lGps; });

    auto* connect = w.addControl(new QPushButton(QStringLiteral("CONECTAR")), Form::kNoId, {5, 244, 95, 25});
    form.enableWhen(connect, [&gps] { return !gps.Connect(); });
    form.onClick(connect, [this] {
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

// Below the buttons, after the 27 controls: the status line, "LOG" and "MARCA".
void GpsScreen::createLogControls() {
    Window& w = *window_;
    Form& form = w.form();
    TGps& gps = *gps_;

    auto* status = new Label;
    status->setAccessibleName(QStringLiteral("Estado"));
    status->setWordWrap(true);
    status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    status->bind([this] { return statusText(); });
    w.addControl(status, Form::kNoId, {5, 271, 230, 27}, [status] { status->refresh(); });

    auto* log = w.addControl(new QCheckBox(QStringLiteral("LOG")), Form::kNoId, {5, 298, 60, 20});
    log->setAccessibleName(QStringLiteral("LOG"));
    form.onClick(log, [this, log, status] {
        gps_->Log(log->isChecked());
        status->refresh();
    });

    // A marker needs the receiver's date: the button follows it at every refresh.
    auto* marca = new QPushButton(QStringLiteral("MARCA"));
    marca->setEnabled(false);
    w.addControl(marca, Form::kNoId, {110, 298, 95, 20},
                 [marca, &gps] { marca->setEnabled(gps.Connect() && gps.cDate.has_value()); });
    form.onClick(marca, [this] { askMarker(); });
}

// Two lines of about 40 characters:
//   Conectado · 4800 bd                       Reconectando a /dev/serial/by-i…GNSS-if00
//   Pos. de hace 2 s · LOG: 12 · 1 marca      Pos. de hace 31 s
std::string GpsScreen::statusText() const {
    constexpr std::size_t kLineChars = 40;
    const GpsStatus s = gps_->status();
    std::string line;
    if (s.link == GpsLink::Reconnecting) {
        const std::string words = "Reconectando a ";
        const std::string name = fromUtf8(s.source);
        const std::size_t room = kLineChars - words.size();
        // The middle of a long stable name goes: its start and its end tell receivers apart.
        line = words + (name.size() <= room ? name : name.substr(0, room / 2) + "\x85" +
                                                         name.substr(name.size() - (room - room / 2 - 1)));
    } else {
        line = linkWords(s);
        if (s.baud && s.link != GpsLink::Hunting) line += " \xb7 " + std::to_string(s.baud) + " bd";
    }
    std::string second;
    auto add = [&second](const std::string& part) { second += (second.empty() ? "" : " \xb7 ") + part; };
    if (s.lastFix)
        add("Pos. de hace " +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - *s.lastFix).count()) +
            " s");
    if (gps_->lLog) add("LOG: " + std::to_string(s.records));
    if (s.markers) add(std::to_string(s.markers) + (s.markers == 1 ? " marca" : " marcas"));
    return second.empty() ? line : line + "\n" + second;
}

bool GpsScreen::stale() const { return gps_->status().link != GpsLink::Receiving; }

void GpsScreen::refreshControls() {
    for (QWidget* control : window_->form().controls()) window_->form().refresh(control);
}

// The marker's three texts in one small box; "Aceptar" adds the marker, "Cancelar" and Escape add
// nothing.
void GpsScreen::askMarker() {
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
