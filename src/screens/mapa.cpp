// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/mapa.h"

#include <QPainter>
#include <QPushButton>

#include <cmath>
#include <cstdio>

#include "core/text.h"
#include "geo/ellipsoid.h"
#include "geo/extlocator.h"
#include "kit/controls.h"
#include "kit/dialog.h"
#include "kit/form.h"
#include "kit/screen.h"
#include "kit/units.h"
#include "track/png/drawingpainter.h"

namespace zentrav {

namespace {

// The panel's title, used both for the box and as the map view's accessible name.
constexpr const char* kTitle = "Mapa";
// The panel covers the pocket screen with its title bar and border: 240 x 320 pixels outside.
constexpr int kPanelWidthPx = kScreenWidthPx - 2 * kBorderPx;
constexpr int kPanelHeightPx = kScreenHeightPx - kTitleBarPx - 2 * kBorderPx;
// The map is a square as wide as the panel; the figures label below it takes whatever height is
// left.
constexpr int kMapPx = kPanelWidthPx;  // square, the panel's whole width
constexpr double kMetresPerKm = 1000;
constexpr int kFiguresId = 4001;
// The sign after a bearing: byte 186 of the program's character set, as on the distance screen.
constexpr char kDegreeSign = static_cast<char>(186);

}  // namespace

// Painting fills the whole control from the white-filled picture, so Qt need not clear the
// background first.
DrawingView::DrawingView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void DrawingView::setDrawing(Drawing drawing) {
    // Emptying the picture makes its size differ from any real size, so the next paint draws the
    // picture again.
    drawing_ = std::move(drawing);
    painted_ = QPixmap();
    update();
}

void DrawingView::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    // The picture is redrawn only after `setDrawing` or when the size in device pixels changes. A
    // 238-pixel-wide control at ratio 2 needs a picture 476 pixels wide.
    if (painted_.size() != pixels) {
        painted_ = QPixmap(pixels);
        painted_.setDevicePixelRatio(ratio);
        painted_.fill(Qt::white);
        // A drawing with no width or height stays plain white, which also keeps the scale factors
        // from dividing by zero.
        if (drawing_.width > 0 && drawing_.height > 0) {
            QPainter p(&painted_);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            // The drawing's units are stretched to the control's logical size, separately on each
            // axis.
            p.scale(width() / static_cast<double>(drawing_.width), height() / static_cast<double>(drawing_.height));
            paintDrawing(p, drawing_);
        }
    }
    QPainter(this).drawPixmap(0, 0, painted_);
}

std::optional<MapPlace> locatorPlace(const std::string& locator) {
    // The name shown is the trimmed, upper-cased text, not what was typed.
    const std::string text = UPPER(ALLTRIM(locator));
    if (text.empty()) return std::nullopt;
    const std::optional<GeoPoint> centre = locatorCentre(text);
    if (!centre) return std::nullopt;
    return MapPlace{*centre, toUtf8(text)};
}

std::string mapFigures(const MapPlace& from, const std::vector<MapPlace>& targets) {
    std::string out;
    for (const MapPlace& t : targets) {
        const EllipsoidPath p = ellipsoidPath(from.position, t.position);
        char figures[64];
        // A bearing such as 359.7 rounds to 360 and is written as 0, the same direction.
        const double bearing = std::round(p.bearingFrom) == 360 ? 0 : std::round(p.bearingFrom);
        // Distance is in whole kilometres: 524300 m gives "524 km".
        std::snprintf(figures, sizeof figures, ": %.0f km, %.0f%c", p.distanceM / kMetresPerKm, bearing, kDegreeSign);
        out += (out.empty() ? "" : "\n") + fromUtf8(t.name) + figures;
    }
    return out;
}

std::unique_ptr<Dialog> mapBox(const MapPlace& from, const std::vector<MapPlace>& targets) {
    auto box = std::make_unique<Dialog>(QString::fromLatin1(kTitle), QSize(kPanelWidthPx, kPanelHeightPx), nullptr);
    Dialog* d = box.get();
    auto* view = new DrawingView;
    view->setAccessibleName(QString::fromLatin1(kTitle));
    PathMapOptions options;
    options.size = kMapPx;
    view->setDrawing(drawPathMap(from, targets, options));
    d->addControl(view, Form::kNoId, {0, 0, kMapPx, kMapPx});

    // The label sits 4 pixels below the map and is 8 pixels shorter than the space left, which
    // leaves a margin above and below.
    auto* figures = d->addControl(new Label, kFiguresId, {6, kMapPx + 4, 150, kPanelHeightPx - kMapPx - 8});
    figures->setWordWrap(true);
    figures->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The first line is always the start's name; figure lines follow only when there are targets.
    figures->setBytes(fromUtf8(from.name) + (targets.empty() ? std::string() : "\n" + mapFigures(from, targets)));
    figures->setAccessibleName(QStringLiteral("Rumbo"));

    auto* close = d->addControl(new QPushButton(QStringLiteral("Cerrar")), Dialog::kCancelId,
                                {kPanelWidthPx - 80, kPanelHeightPx - 30, 74, 24});
    close->setAccessibleName(QStringLiteral("Cerrar"));
    // As the cancel control, the button is also what Escape triggers; clicking it rejects the box.
    d->form().setCancelControl(close);
    d->onClick(Dialog::kCancelId, [d] { d->reject(); });
    return box;
}

void MAPA(const std::string& desde, const std::string& hasta) {
    const std::optional<MapPlace> from = locatorPlace(desde);
    // A start that is no locator opens nothing, while a bad destination just leaves `targets`
    // empty.
    if (!from) return;
    std::vector<MapPlace> targets;
    if (const std::optional<MapPlace> to = locatorPlace(hasta)) targets.push_back(*to);
    std::unique_ptr<Dialog> box = mapBox(*from, targets);
    // `run` returns when the panel closes, and the box is destroyed on leaving the function.
    box->run();
}

}  // namespace zentrav
