// SPDX-License-Identifier: GPL-3.0-or-later
// The map of a path on the pocket screen: the panel "Mapa" that the distance screen's "MAPA" opens,
// with the azimuthal map of the earth centred on the start locator and the path to the destination
// (map/pathmap.h), the same map `zentrav-cli map FROM TO` draws. Escape, the box's close box and
// "Cerrar" close it.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "map/pathmap.h"
#include "track/drawing.h"

namespace zentrav {

class Dialog;

// A drawing (track/drawing.h) shown on a control, scaled to its size. It is painted once into a
// picture of the control's size, which every later redraw copies.
class DrawingView : public QWidget {
    Q_OBJECT
public:
    explicit DrawingView(QWidget* parent = nullptr);
    void setDrawing(Drawing drawing);
    const Drawing& drawing() const { return drawing_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Drawing drawing_;
    QPixmap painted_;
};

// The place a locator text of the screens names (as typed, blanks around it allowed): the centre
// of its smallest square, as `zentrav-cli map` takes it; nothing for a blank or wrong text.
std::optional<MapPlace> locatorPlace(const std::string& locator);

// The panel with the map of the paths from `from` to each target, not shown yet.
std::unique_ptr<Dialog> mapBox(const MapPlace& from, const std::vector<MapPlace>& targets);

// Opens the panel modally over the screen in front and returns when it closes. Nothing happens
// when `desde` is no locator; a `hasta` that is none leaves the map without a path.
void MAPA(const std::string& desde, const std::string& hasta);

// The panel's figures under the map: "IN80: 524 km, 284º" for each target (program text).
std::string mapFigures(const MapPlace& from, const std::vector<MapPlace>& targets);

}  // namespace zentrav
