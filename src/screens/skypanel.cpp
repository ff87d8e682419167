// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/skypanel.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QPainter>
#include <QPointer>
#include <QShortcut>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/number.h"
#include "kit/controls.h"
#include "kit/dialog.h"
#include "kit/qtext.h"
#include "kit/screen.h"
#include "kit/units.h"

namespace zentrav {

namespace {

constexpr const char* kTitle = "CIELO";

// The panel inside its frame covers the pocket screen.
constexpr int kPanelWidthPx = kScreenWidthPx - 2 * kBorderPx;                  // 238
constexpr int kPanelHeightPx = kScreenHeightPx - kTitleBarPx - 2 * kBorderPx;  // 300
constexpr int kMarginPx = 4;

// The polar plot: north up, the horizon (elevation 0) on the outer ring, the zenith in the centre.
constexpr int kPlotCentreXPx = kPanelWidthPx / 2;
constexpr int kPlotCentreYPx = 76;
constexpr int kPlotRadiusPx = 64;
constexpr int kRingElevationsDeg[] = {0, 30, 60};
constexpr int kDotRadiusPx = 4;
constexpr int kSmallFontPx = 8;

// The legend of the systems' colours, then the bars: up to three rows.
constexpr int kLegendTopPx = 154;
constexpr int kBarsTopPx = 166;
constexpr int kBarRowPx = 30;
constexpr int kBarHeightPx = 20;
constexpr int kBarRows = 3;
constexpr int kBarsPerRow = 20;
constexpr int kSnrFullScaleDbHz = 50;  // a bar of full height; stronger signals are rare

// The text lines.
constexpr int kLinesTopPx = kBarsTopPx + kBarRows * kBarRowPx;  // 256
constexpr int kLinePx = 14;

// A colour per system, in the order of Gnss: distinct on a small screen and in grey.
const QColor kSystemColours[kGnssCount] = {
    QColor(0, 80, 200),    // GPS: blue
    QColor(110, 110, 110), // SBAS: grey
    QColor(0, 140, 70),    // Galileo: green
    QColor(200, 30, 30),   // BeiDou: red
    QColor(150, 60, 180),  // QZSS: purple
    QColor(225, 120, 0),   // GLONASS: orange
    QColor(130, 85, 30),   // NavIC: brown
};

QColor colourOf(Gnss g) { return kSystemColours[static_cast<int>(g)]; }

std::string number(const std::optional<double>& v) { return v ? shortestText(*v) : "-"; }

QFont smallFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(kSmallFontPx);
    return f;
}

// Where a satellite stands on the plot: its distance from the centre grows as it sinks, its
// azimuth turns clockwise from north (up).
QPointF plotPoint(int elevation, int azimuth) {
    const double r = kPlotRadiusPx * (90.0 - elevation) / 90.0;
    const double a = azimuth * std::numbers::pi / 180.0;
    return {kPlotCentreXPx + r * std::sin(a), kPlotCentreYPx - r * std::cos(a)};
}

// The bars' grid for n satellites: columns per row, and the width of a column.
int barColumns(std::size_t n) {
    const int rows = std::clamp(static_cast<int>((n + kBarsPerRow - 1) / kBarsPerRow), 1, kBarRows);
    return std::max(kBarsPerRow, static_cast<int>((n + rows - 1) / rows));
}

QRect barSlot(std::size_t k, int columns) {
    const int width = (kPanelWidthPx - 2 * kMarginPx) / columns;
    const int row = static_cast<int>(k) / columns;
    const int column = static_cast<int>(k) % columns;
    return {kMarginPx + column * width, kBarsTopPx + row * kBarRowPx, width, kBarRowPx};
}

}  // namespace

SkyPanel::SkyPanel(QWidget* over) : QWidget(over, Qt::Window) {
    // On the pocket screen the panel is a box over the GPS window, which then no longer owns it.
    makePanelOver(this, over, QString::fromLatin1(kTitle), QSize(kPanelWidthPx, kPanelHeightPx));
    const char* names[] = {"Modo", "DOP", "Error"};
    for (int i = 0; i < 3; ++i) {
        lines_[i] = new Label(this);
        lines_[i]->setAccessibleName(QString::fromLatin1(names[i]));
        lines_[i]->setGeometry(kMarginPx, kLinesTopPx + i * kLinePx, kPanelWidthPx - 2 * kMarginPx, kLinePx);
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { close(); });
    setFocusPolicy(Qt::StrongFocus);
    display(sky_);
}

SkyPanel::~SkyPanel() = default;

void SkyPanel::open(const GpsFix& fix) {
    refresh(fix);
    if (isPanel(this)) placeOnScreenAt(this, QPoint(0, 0));
    QWidget::show();
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void SkyPanel::refresh(const GpsFix& fix) {
    const Sky& sky = fix.sky();
    if (sky == sky_) return;
    display(sky);
}

void SkyPanel::display(const Sky& sky) {
    sky_ = sky;
    ++changes_;
    const std::string texts[3] = {modeLine(sky_), dopLine(sky_), errorLine(sky_)};
    for (int i = 0; i < 3; ++i)
        if (lines_[i]->bytes() != texts[i]) lines_[i]->setBytes(texts[i]);
    placeItems();
    update();
}

// One invisible child per satellite over its bar, named for screen readers; the children are kept
// and renamed, so that a sky that changes does not make and destroy widgets every second.
void SkyPanel::placeItems() {
    const std::size_t n = sky_.satellites.size();
    while (items_.size() < n) {
        auto* item = new QWidget(this);
        item->setAttribute(Qt::WA_TransparentForMouseEvents);
        item->setFocusPolicy(Qt::NoFocus);
        items_.push_back(item);
    }
    const int columns = barColumns(n);
    for (std::size_t k = 0; k < items_.size(); ++k) {
        QWidget* item = items_[k];
        if (k >= n) {
            item->hide();
            continue;
        }
        const Satellite& s = sky_.satellites[k];
        const QString name = qs(satelliteName(s));
        const QString description = qs(satelliteDescription(s));
        if (item->accessibleName() != name) item->setAccessibleName(name);
        if (item->accessibleDescription() != description) item->setAccessibleDescription(description);
        item->setGeometry(barSlot(k, columns));
        item->show();
    }
}

std::string SkyPanel::modeLine(const Sky& sky) {
    static const char* const kModes[] = {"Modo -", "Sin fix", "2D", "3D"};
    std::string line = sky.mode >= 0 && sky.mode <= 3 ? kModes[sky.mode] : "Modo -";
    line += "  \xb7  Rumbo " + (sky.course ? shortestText(*sky.course) + "\xba" : std::string("-"));
    if (sky.satellitesSent)
        line += "  \xb7  " + std::to_string(sky.used) + "/" + std::to_string(sky.satellites.size()) + " sat";
    return line;
}

std::string SkyPanel::dopLine(const Sky& sky) {
    return "PDOP " + number(sky.pdop) + "  HDOP " + number(sky.hdop) + "  VDOP " + number(sky.vdop);
}

std::string SkyPanel::errorLine(const Sky& sky) {
    if (!sky.errors) return "";
    return "Error (m): lat " + number(sky.errors->lat) + "  lon " + number(sky.errors->lon) + "  alt " +
           number(sky.errors->alt);
}

std::string SkyPanel::satelliteName(const Satellite& s) { return std::string(gnssName(s.gnss)) + " " + std::to_string(s.svid); }

std::string SkyPanel::satelliteDescription(const Satellite& s) {
    std::string text = s.elevation && s.azimuth ? "elevaci\xf3n " + std::to_string(*s.elevation) + "\xba, azimut " +
                                                      std::to_string(*s.azimuth) + "\xba"
                                                : std::string("sin posici\xf3n");
    text += s.snr ? ", se\xf1" "al " + std::to_string(*s.snr) + " dB-Hz" : std::string(", sin se\xf1" "al");
    text += s.used ? ", en el fix" : ", fuera del fix";
    return text;
}

void SkyPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont small = smallFont(font());

    // The rings and the cardinal points.
    p.setPen(QPen(QColor(150, 150, 150), 1));
    p.setBrush(Qt::NoBrush);
    const QPointF centre(kPlotCentreXPx, kPlotCentreYPx);
    for (const int elevation : kRingElevationsDeg) {
        const double r = kPlotRadiusPx * (90.0 - elevation) / 90.0;
        p.drawEllipse(centre, r, r);
    }
    p.drawLine(QPointF(kPlotCentreXPx - kPlotRadiusPx, kPlotCentreYPx), QPointF(kPlotCentreXPx + kPlotRadiusPx, kPlotCentreYPx));
    p.drawLine(QPointF(kPlotCentreXPx, kPlotCentreYPx - kPlotRadiusPx), QPointF(kPlotCentreXPx, kPlotCentreYPx + kPlotRadiusPx));
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(small);
    const int r = kPlotRadiusPx;
    p.drawText(QRect(kPlotCentreXPx - 6, kPlotCentreYPx - r - 12, 12, 11), Qt::AlignCenter, QStringLiteral("N"));
    p.drawText(QRect(kPlotCentreXPx - 6, kPlotCentreYPx + r + 1, 12, 11), Qt::AlignCenter, QStringLiteral("S"));
    p.drawText(QRect(kPlotCentreXPx + r + 2, kPlotCentreYPx - 6, 12, 12), Qt::AlignCenter, QStringLiteral("E"));
    p.drawText(QRect(kPlotCentreXPx - r - 14, kPlotCentreYPx - 6, 12, 12), Qt::AlignCenter, QStringLiteral("O"));

    // The satellites with a position, those in the fix filled.
    for (const Satellite& s : sky_.satellites) {
        if (!s.elevation || !s.azimuth) continue;
        const QPointF at = plotPoint(*s.elevation, *s.azimuth);
        const QColor c = colourOf(s.gnss);
        p.setPen(QPen(c, 1.5));
        p.setBrush(s.used ? QBrush(c) : QBrush(Qt::white));
        p.drawEllipse(at, kDotRadiusPx, kDotRadiusPx);
        p.setPen(c.darker(130));
        p.drawText(at + QPointF(kDotRadiusPx + 1, kDotRadiusPx), QString::number(s.svid));
    }

    // The legend: the systems in view, in their colours.
    bool present[kGnssCount] = {};
    for (const Satellite& s : sky_.satellites) present[static_cast<int>(s.gnss)] = true;
    int x = kMarginPx;
    for (int g = 0; g < kGnssCount; ++g) {
        if (!present[g]) continue;
        const QString name = QString::fromLatin1(gnssName(static_cast<Gnss>(g)));
        p.fillRect(QRect(x, kLegendTopPx + 2, 6, 6), kSystemColours[g]);
        p.setPen(kSystemColours[g]);
        const int width = p.fontMetrics().horizontalAdvance(name);
        p.drawText(QRect(x + 8, kLegendTopPx, width + 1, 10), Qt::AlignLeft | Qt::AlignVCenter, name);
        x += 8 + width + 6;
    }

    // The bars: the signal's strength, filled when in the fix, the number below.
    const int columns = barColumns(sky_.satellites.size());
    for (std::size_t k = 0; k < sky_.satellites.size(); ++k) {
        const Satellite& s = sky_.satellites[k];
        const QRect slot = barSlot(k, columns);
        const QColor c = colourOf(s.gnss);
        const int base = slot.top() + kBarHeightPx;
        const int barWidth = std::max(2, slot.width() - 2);
        p.setPen(QColor(190, 190, 190));
        p.drawLine(slot.left(), base, slot.left() + barWidth, base);
        if (s.snr && *s.snr > 0) {
            const int h = std::max(1, std::min(kBarHeightPx, *s.snr * kBarHeightPx / kSnrFullScaleDbHz));
            const QRect bar(slot.left() + 1, base - h, barWidth - 1, h);
            p.setPen(c);
            p.setBrush(s.used ? QBrush(c) : QBrush(c.lighter(175)));
            p.drawRect(bar);
        }
        p.setPen(c.darker(130));
        p.drawText(QRect(slot.left() - 2, base + 1, slot.width() + 4, kBarRowPx - kBarHeightPx - 1),
                   Qt::AlignHCenter | Qt::AlignTop, QString::number(s.svid));
    }
}

void SkyPanel::closeEvent(QCloseEvent* event) {
    event->accept();
    emit closed();
}

}  // namespace zentrav
