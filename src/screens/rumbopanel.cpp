// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/rumbopanel.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QThreadPool>

#include <charconv>
#include <cmath>
#include <numbers>

#include "core/number.h"
#include "core/text.h"
#include "geo/ellipsoid.h"
#include "geo/extlocator.h"
#include "gps/squares.h"
#include "kit/controls.h"
#include "kit/dialog.h"
#include "kit/form.h"
#include "kit/maskededit.h"
#include "kit/messagebox.h"
#include "kit/qtext.h"
#include "kit/screen.h"
#include "kit/units.h"
#include "map/pathmap.h"
#include "platform/config.h"
#include "screens/mapa.h"

namespace zentrav {

namespace {

constexpr const char* kTitle = "RUMBO";
// The target field: a locator of 2 to 10 characters, letters upper-cased, digits where digits go.
constexpr const char* kTargetPicture = "!!99!!99!!";
constexpr int kTargetLength = kLongestLocator;

// The panel inside its frame covers the pocket screen.
constexpr int kPanelWidthPx = kScreenWidthPx - 2 * kBorderPx;                  // 238
constexpr int kPanelHeightPx = kScreenHeightPx - kTitleBarPx - 2 * kBorderPx;  // 300
constexpr int kMarginPx = 4;
constexpr int kRowPx = 20;
constexpr int kCaptionWidthPx = 56;
constexpr int kValueLeftPx = kMarginPx + kCaptionWidthPx + 6;
constexpr int kFieldWidthPx = 100;
constexpr int kFirstFigureTopPx = 32;
constexpr int kFigureRowPx = 20;
// The map fills what the figures leave, square, beside the close button.
constexpr int kMapTopPx = kFirstFigureTopPx + 4 * kFigureRowPx + 4;  // 116
constexpr int kMapPx = kPanelHeightPx - kMapTopPx - 2;                // 182
constexpr int kCloseWidthPx = 46;
constexpr int kCloseHeightPx = 22;

constexpr double kMetresPerKm = 1000;
constexpr double kKmPerDegree = 60 * 1.852;  // a nautical mile a minute of arc
constexpr double kMapRedrawKm = 50;
constexpr double kFullTurnDeg = 360;
constexpr char kDegreeSign = static_cast<char>(186);  // "º", as the distance screen writes it

// A number with a fixed count of decimals, a point whatever the locale.
std::string fixed(double v, int decimals) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(text, end) : std::string("-");
}

// A bearing to 0.1 degree: 359.96 is 0.0, the same direction.
std::string bearingText(double deg) {
    double tenths = std::round(deg * 10) / 10;
    if (tenths >= kFullTurnDeg) tenths -= kFullTurnDeg;
    return fixed(tenths + 0.0, 1) + kDegreeSign;
}

std::string pathText(double metres, double bearing) {
    return fixed(metres / kMetresPerKm, 1) + " km  " + bearingText(bearing);
}

// A stop box says a target is no locator; the focus stays in the field.
constexpr const char* kWrongLocator = "Locator erroneo";

}  // namespace

RumboPanel::RumboPanel(QWidget* over) : QWidget(over, Qt::Window), form_(new Form(this)) {
    // On the pocket screen the panel is a box over the GPS window, which then no longer owns it.
    makePanelOver(this, over, QString::fromLatin1(kTitle), QSize(kPanelWidthPx, kPanelHeightPx));

    auto caption = [this](const char* text, int top) {
        auto* l = new Label(this);
        l->setBytes(text);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setGeometry(kMarginPx, top, kCaptionWidthPx, kRowPx);
        form_->add(l, Form::kNoId);
        return l;
    };

    caption("Destino", 6);
    typed_ = std::string(kTargetLength, ' ');
    field_ = new MaskedEdit(this);
    field_->bindText(typed_, kTargetPicture);
    field_->setAccessibleName(QStringLiteral("Destino"));
    field_->setGeometry(kValueLeftPx, 6, kFieldWidthPx, kRowPx);
    field_->onLeave([this] { return acceptTarget(); });
    form_->add(field_, Form::kNoId);

    const char* captions[] = {"Corto", "Largo", "Locator", "Borde"};
    const char* names[] = {"Paso corto", "Paso largo", "Locator", "Borde"};
    for (int i = 0; i < 4; ++i) {
        const int top = kFirstFigureTopPx + i * kFigureRowPx;
        captions_[i] = caption(captions[i], top);
        values_[i] = new Label(this);
        values_[i]->setAccessibleName(QString::fromLatin1(names[i]));
        values_[i]->setGeometry(kValueLeftPx, top, kPanelWidthPx - kValueLeftPx - kMarginPx, kRowPx);
        form_->add(values_[i], Form::kNoId);
    }

    map_ = new DrawingView(this);
    map_->setAccessibleName(QStringLiteral("Mapa"));
    map_->setGeometry(kMarginPx, kMapTopPx, kMapPx, kMapPx);
    map_->hide();

    auto* close = new QPushButton(QStringLiteral("Cerrar"), this);
    close->setAccessibleName(QStringLiteral("Cerrar"));
    close->setGeometry(kPanelWidthPx - kCloseWidthPx - kMarginPx, kPanelHeightPx - kCloseHeightPx - kMarginPx,
                       kCloseWidthPx, kCloseHeightPx);
    // Not a way out that skips the target's check, as Escape and the close box are: Enter in the
    // target field moves here, and that checks and takes the target.
    form_->add(close, Form::kNoId);
    form_->onClick(close, [this] { this->close(); });

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { this->close(); });

    // The target kept last time; a text there that is no locator is left out.
    if (const std::optional<std::string> kept = readSetting(kSettingsSection, kSettingsKey)) {
        const std::string text = UPPER(ALLTRIM(fromUtf8(*kept)));
        if (const std::optional<GeoPoint> centre = locatorCentre(text)) {
            target_ = text;
            targetCentre_ = centre;
            typed_ = text + std::string(kTargetLength - text.size(), ' ');
        }
    }
    field_->refresh();
    display(figures_, true);
}

RumboPanel::~RumboPanel() = default;

void RumboPanel::open(const GpsFix& fix, bool stale) {
    refresh(fix, stale);
    if (isPanel(this)) placeOnScreenAt(this, QPoint(0, 0));
    QWidget::show();
    raise();
    activateWindow();
    field_->setFocus(Qt::OtherFocusReason);
}

void RumboPanel::refresh(const GpsFix& fix, bool stale) { take(stationOf(fix), stale); }

RumboPanel::Station RumboPanel::stationOf(const GpsFix& fix) {
    Station s;
    s.held = fix.fixHeld() && fix.hasPosition && positionInRange(fix.nLat, fix.nLong);
    s.position = {fix.nLat, fix.nLong};
    if (fix.cSpeed) s.speedKmh = VAL(*fix.cSpeed).value();
    s.course = fix.sky().course;
    s.movingCourse = movingCourse(fix);
    return s;
}

RumboPanel::Figures RumboPanel::figuresAt(const Station& station, const std::optional<GeoPoint>& target) {
    Figures f;
    if (!station.held) return f;
    const GeoPoint here = station.position;
    if (target) {
        const EllipsoidPath p = ellipsoidPath(here, *target);
        f.shortPath = pathText(p.distanceM, p.bearingFrom);
        f.longPath = pathText(p.longDistanceM, p.longBearingFrom);
    }
    f.locator = locatorOf(here.lat, here.lon, 8);
    if (station.movingCourse) {
        if (const std::optional<SquareEdge> edge = edgeAlongCourse(here, *station.movingCourse))
            f.edge = fixed(edge->distanceM / kMetresPerKm, 2) + " km" + (edge->next.empty() ? "" : " hacia " + edge->next);
    } else if (station.speedKmh && station.course) {
        f.edge = "parado";
    } else {
        f.edge = "sin rumbo";
    }
    return f;
}

void RumboPanel::take(const Station& station, bool stale) {
    station_ = station;
    stale_ = stale;
    display(figuresAt(station, targetCentre_), stale || !station.held);
    drawMap();
}

// Only labels whose text changed are written, and the grey only switched when it changes: a fix
// that moves nothing shown costs no repaint.
void RumboPanel::display(const Figures& figures, bool grey) {
    if (figures == figures_ && grey == grey_ && changes_ > 0) return;
    ++changes_;
    figures_ = figures;
    const std::string* texts[] = {&figures.shortPath, &figures.longPath, &figures.locator, &figures.edge};
    for (int i = 0; i < 4; ++i)
        if (values_[i]->bytes() != *texts[i]) values_[i]->setBytes(*texts[i]);
    if (grey != grey_ || changes_ == 1) {
        grey_ = grey;
        for (int i = 0; i < 4; ++i) {
            captions_[i]->setEnabled(!grey);
            values_[i]->setEnabled(!grey);
        }
    }
}

// The map of the path from where the station stands to the target; none without a fix. At the
// map's scale (some 220 km a pixel) a station that moves a few kilometres moves nothing on it: it
// is drawn again for a station kMapRedrawKm away from the centre drawn, or another target.
void RumboPanel::drawMap() {
    if (!station_.held) {
        if (!map_->isHidden()) map_->hide();
        mapCentre_.reset();
        return;
    }
    const GeoPoint here = station_.position;
    // Kilometres on the sphere of the pocket rules' nautical mile: enough to tell 50 km.
    const auto km = [](GeoPoint a, GeoPoint b) {
        const double north = (a.lat - b.lat) * kKmPerDegree;
        const double east = std::remainder(a.lon - b.lon, kFullTurnDeg) * kKmPerDegree *
                            std::cos((a.lat + b.lat) / 2 * std::numbers::pi / 180);
        return std::hypot(north, east);
    };
    if (!mapCentre_ || mapTarget_ != target_ || km(here, *mapCentre_) > kMapRedrawKm) {
        mapCentre_ = here;
        mapTarget_ = target_;
        ++mapDrawings_;
        const MapPlace centre{here, toUtf8(squareOf(here))};
        std::vector<MapPlace> targets;
        if (targetCentre_) targets.push_back({*targetCentre_, toUtf8(target_)});
        PathMapOptions options;
        options.size = kMapPx;
        map_->setDrawing(drawPathMap(centre, targets, options));
    }
    if (map_->isHidden()) map_->show();
}

// The leaving action of the target field: a blank text is no target; anything else must be a
// locator of 2 to 10 characters. An accepted target is kept and its figures shown at once.
bool RumboPanel::acceptTarget() {
    const std::string text = UPPER(ALLTRIM(typed_));
    std::optional<GeoPoint> centre;
    if (!text.empty()) {
        centre = locatorCentre(text);
        if (!centre) {
            programMessages().stop(kWrongLocator, "Stop");
            return false;
        }
    }
    if (text != target_) {
        target_ = text;
        targetCentre_ = centre;
        keepTarget();
        take(station_, stale_);
    }
    return true;
}

// The settings file is written off the user interface's thread: writing takes a lock that another
// copy of the program may hold, and waits for the disk.
void RumboPanel::keepTarget() const {
    QThreadPool::globalInstance()->start(
        [target = toUtf8(target_)] { writeSetting(kSettingsSection, kSettingsKey, target); });
}

void RumboPanel::closeEvent(QCloseEvent* event) {
    form_->dropLeave();
    event->accept();
    emit closed();
}

}  // namespace zentrav
