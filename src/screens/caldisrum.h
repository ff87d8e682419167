// The distance and bearing screen: great-circle distance and bearing between two locators, for
// the short path and the long path.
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
    // Both locators blank, the results empty, the dialog over template "CALDISRUM" bound to them.
    explicit CalDisRum(Messages& messages);
    ~CalDisRum();
    Dialog& dialog() { return *dialog_; }

    enum : int {
        kDesde = 4001, kHasta = 4002,
        kShortDistance = 4003, kShortBearing = 4004, kLongDistance = 4005, kLongBearing = 4006,
    };
    // Dark blue (red 0, green 0, blue 128), red in the lowest byte.
    static constexpr std::uint32_t kResultColor = 8388608;

    // Bearing and distance of both paths from the two texts as they stand, into the four labels;
    // with either locator blank the labels are emptied instead.
    void compute();
    void clearResults();

    std::string cDesde;
    std::string cHasta;
    std::optional<Number> nRumbo;  // none until the first computation
    std::optional<Number> nDist;

private:
    Messages& messages_;
    std::unique_ptr<Dialog> dialog_;
};

// Opens the screen modally over the menu and returns when it closes; nothing is kept.
void CALDISRUM();

}  // namespace zentrav
