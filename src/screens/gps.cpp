#include "screens/gps.h"

#include <QPushButton>

#include "app/globals.h"
#include "core/number.h"
#include "kit/controls.h"
#include "kit/form.h"
#include "kit/maskededit.h"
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

std::string valueOf(const std::optional<std::string>& member) { return member.value_or(std::string()); }

}  // namespace

GpsScreen::GpsScreen()
    : port_(kFirstPort), window_(new Window(QString::fromLatin1(kTitle))), platform_(window_) {
    setParent(window_);
    window_->setAttribute(Qt::WA_DeleteOnClose);
    // The receiver has no window of its own: its reception timer belongs to this one.
    gps_ = std::make_unique<TGps>(platform_.platform());
    QtTimerFactory timers(window_);
    refresh_ = timers.createTimer(kRefreshMs, [this] {
        if (refresh_) UPDATECONTROLS(*window_, *refresh_);
    });
    createControls();
    window_->onCloseCheck([this] { return closeCheck(); });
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
        w.addControl(f, Form::kNoId, at, [f] { f->refresh(); });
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
    });

    auto* disconnect = w.addControl(new QPushButton(QStringLiteral("DESCONECTAR")), Form::kNoId, {110, 244, 95, 25});
    form.enableWhen(disconnect, [&gps] { return gps.Connect(); });
    form.onClick(disconnect, [this] {
        refresh_->stop();
        gps_->Desconecta();
        window_->close();
    });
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
