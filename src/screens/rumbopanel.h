// SPDX-License-Identifier: GPL-3.0-or-later
// The panel "RUMBO" over the GPS screen: the fix put to use for radio amateurs. A portable station
// types the locator of the station it calls and reads the beam heading and the distance to it
// from where it stands; a rover reads its own locator to eight characters and how far ahead along
// its course the edge of its square lies.
//
//   +-- RUMBO ---------------- [x] +
//   |  Destino  [JN11CK    ]       |   a locator of 2 to 10 characters, remembered
//   |    Corto  524.3 km  284.1º   |   the geodesic to the centre of its square: distance, bearing
//   |    Largo  39521.4 km  104.1º |   the long path round the earth
//   |  Locator  IN80DK12           |   where the station stands
//   |    Borde  1.23 km hacia IN80EK   the edge of its square along the course, and what lies beyond
//   |        (the azimuthal map of the path, centred on the station)
//   |                     [Cerrar] |
//   +------------------------------+
//
// The figures are those of the WGS84 ellipsoid (geo/ellipsoid.h), to 0.1 km and 0.1 degree; the
// edge to 0.01 km, when the station moves (gps/squares.h: above 3 km/h, with the course of RMC or
// VTG). Without a fix the figures are blank and grey; with a fix that is not live (the link
// lost) they stay, grey, as the GPS screen's fields do. The panel reads the fix when refreshed,
// as the read-out does, and redraws only what changed; it has no timer of its own. The map is
// drawn again only when the station has moved 50 km or the target changes: at the map's scale
// (some 220 km a pixel) nothing else moves on it.
//
// The target is kept in the settings file (platform/config.h): [rumbo] target=.
#pragma once

#include <QWidget>
#include <optional>
#include <string>

#include "geo/geopoint.h"
#include "gps/fix.h"

namespace zentrav {

class DrawingView;
class Form;
class Label;
class MaskedEdit;

class RumboPanel : public QWidget {
    Q_OBJECT
public:
    // The panel over `over` (the GPS window), not shown yet, with the target kept in the settings
    // file. On the pocket screen it is a box with the title bar "RUMBO" covering the screen; it
    // goes when `over` goes.
    explicit RumboPanel(QWidget* over);
    ~RumboPanel() override;

    // Shows the panel with the figures of `fix`.
    void open(const GpsFix& fix, bool stale);
    // Reads `fix` (`stale`: it is not the receiver's position of now); changes only what changed.
    void refresh(const GpsFix& fix, bool stale);

    // The target as accepted (upper case, trimmed; empty: none).
    const std::string& target() const { return target_; }
    // How many times the figures shown have changed, and the map been drawn.
    int changes() const { return changes_; }
    int mapDrawings() const { return mapDrawings_; }

    // The figures for a fix and a target (program text; empty where there is nothing to show).
    struct Figures {
        std::string shortPath;  // "524.3 km  284.1º"
        std::string longPath;   // "39521.4 km  104.1º"
        std::string locator;    // "IN80DK12"
        std::string edge;       // "1.23 km hacia IN80EK", "parado", "sin rumbo"
        bool operator==(const Figures&) const = default;
    };

    static constexpr const char* kSettingsSection = "rumbo";
    static constexpr const char* kSettingsKey = "target";

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool acceptTarget();
    void keepTarget() const;
    void display(const Figures& figures, bool grey);
    void drawMap();

    Form* form_;
    MaskedEdit* field_ = nullptr;
    std::string typed_;   // the field's text, ten positions
    std::string target_;  // the target accepted
    std::optional<GeoPoint> targetCentre_;
    Label* captions_[4] = {};
    Label* values_[4] = {};
    DrawingView* map_ = nullptr;
    std::optional<GeoPoint> mapCentre_;  // what the map shows: where the station stood, the target
    std::string mapTarget_;
    Figures figures_;
    bool grey_ = true;
    int changes_ = 0;
    int mapDrawings_ = 0;
    // What the figures need of the fix of the last refresh, for a target typed afterwards.
    struct Station {
        bool held = false;
        GeoPoint position;
        std::optional<double> speedKmh;
        std::optional<double> course;
        std::optional<double> movingCourse;
    };
    static Station stationOf(const GpsFix& fix);
    static Figures figuresAt(const Station& station, const std::optional<GeoPoint>& target);
    void take(const Station& station, bool stale);
    Station station_;
    bool stale_ = true;
};

}  // namespace zentrav
