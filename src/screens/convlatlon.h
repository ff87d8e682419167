// SPDX-License-Identifier: GPL-3.0-or-later
// The coordinate conversion screen: one position shown at once in degrees, minutes and seconds,
// in signed decimal degrees and as a locator, kept in step as the user leaves each field.
#pragma once

#include <memory>
#include <string>

#include "core/messages.h"
#include "core/number.h"

namespace zentrav {

class Dialog;

class ConvLatLon {
public:
    // The values at their opening state and the dialog over template "CNVLATLON", bound to them.
    // Wrong locators and values beyond their range are reported through `messages`.
    explicit ConvLatLon(Messages& messages);
    ~ConvLatLon();
    Dialog& dialog() { return *dialog_; }

    // Field ids of the template.
    enum : int {
        kLatGra = 4001, kLatMin = 4002, kLatSeg = 4003,
        kLonGra = 4004, kLonMin = 4005, kLonSeg = 4006,
        kLat = 4007, kLon = 4008, kLoc = 4011,
    };

    Number nLatGra, nLatMin, nLatSeg;
    Number nLonGra, nLonMin, nLonSeg;
    Number nLat, nLon;  // decimal degrees
    std::string cLoc;   // the locator as typed or computed

private:
    // Leaving actions, given the id of the field left; false keeps the focus there.
    bool leaveLatitude(int id);
    bool leaveLongitude(int id);
    bool leaveDecimals(int id);
    bool leaveLocator();
    bool partInRange(int id);
    bool refuse(const char* text);  // shows the stop box; false
    void degreesFromDecimals();
    void refresh(int id);

    Messages& messages_;
    std::unique_ptr<Dialog> dialog_;
};

// Opens the screen modally over the menu and returns when it closes; nothing is kept.
void CONVLATLON();

}  // namespace zentrav
