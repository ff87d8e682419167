// SPDX-License-Identifier: GPL-3.0-or-later
// The distance and bearing screen: great-circle distance and bearing between two locators, for
// the short path and the long path. It opens with the two locators it held when it was last closed
// (kept in the settings file, platform/config.h: [distance] locator1= and locator2=), and its
// results computed for them; "MAPA" shows both on the map of the earth centred on the first
// (screens/mapa.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/messages.h"
#include "core/number.h"

namespace zentrav {

class Dialog;

class CalDisRum {
public:
    // The locators of the last closing (blank the first time, or when the settings file holds
    // no acceptable locator), their results computed when both are given, the dialog over
    // template "CALDISRUM" bound to them. Closing the dialog keeps the locators it holds then.
    explicit CalDisRum(Messages& messages);
    ~CalDisRum();
    Dialog& dialog() { return *dialog_; }

    enum : int {
        kDesde = 4001, kHasta = 4002,
        kShortDistance = 4003, kShortBearing = 4004, kLongDistance = 4005, kLongBearing = 4006,
        kMapa = 4015,
    };
    // Dark blue (red 0, green 0, blue 128), red in the lowest byte.
    static constexpr std::uint32_t kResultColor = 8388608;

    // Bearing and distance of both paths from the two texts as they stand, into the four labels;
    // with either locator blank the labels are emptied instead.
    void compute();
    void clearResults();
    // The map of both locators on a panel of its own, modal over the screen ("MAPA").
    void showMap();

    std::string cDesde;
    std::string cHasta;
    std::optional<Number> nRumbo;  // none until the first computation
    std::optional<Number> nDist;

private:
    void loadLocators();
    void keepLocators() const;

    Messages& messages_;
    std::unique_ptr<Dialog> dialog_;
};

// Opens the screen modally over the menu and returns when it closes; nothing is kept.
void CALDISRUM();

}  // namespace zentrav
