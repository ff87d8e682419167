// SPDX-License-Identifier: GPL-3.0-or-later
// The sky panel "CIELO" over the GPS screen: what the receiver sees of the sky, so that a user can
// tell a receiver without sky (indoors, no antenna) from one about to fix, and how good a fix is.
//
//   +-- CIELO ---------------- [x] +
//   |              N               |   a polar plot, north up: rings at 0, 30 and 60 degrees of
//   |        .  (7)    (30)        |   elevation; a satellite a dot in its system's colour, filled
//   |   W   (13)    +         E    |   when it is in the fix, with its number
//   |            (65)              |
//   |              S               |
//   |  GPS GLONASS Galileo BeiDou  |   the systems' colours
//   |  |||  | || |||||  ||| |  ||  |   one bar per satellite: its signal (dB-Hz), filled when in the
//   |  2 5 10 ...                  |   fix, with its number
//   |  3D · Rumbo 12.4º · 23/42 sat |   fix mode, course over ground, satellites in the fix / in view
//   |  PDOP 1.21 HDOP 0.62 VDOP .. |   dilutions of precision
//   |  Error (m): lat 1.4 lon 1.1  |   error estimates (GST), when sent
//   +------------------------------+
//
// It reads the receiver's sky (GpsFix::sky) when refreshed, as the read-out does, and repaints only
// when the sky changed; it has no timer of its own. Screen readers read every satellite (system,
// number, elevation, azimuth, signal, in the fix or not) as a child of the panel named after the
// satellite, and the three text lines as labels.
#pragma once

#include <QWidget>
#include <vector>

#include "gps/fix.h"

class QShortcut;

namespace zentrav {

class Label;

class SkyPanel : public QWidget {
    Q_OBJECT
public:
    // The panel over `over` (the GPS window), not shown yet. On the pocket screen it is a box with
    // the title bar "CIELO" covering the screen; it goes when `over` goes.
    explicit SkyPanel(QWidget* over);
    ~SkyPanel() override;

    // Shows the panel with the sky of `fix`.
    void open(const GpsFix& fix);
    // Reads the sky of `fix`; repaints only what changed, and nothing when nothing did.
    void refresh(const GpsFix& fix);
    // The sky as shown.
    const Sky& shown() const { return sky_; }
    // How many times the sky shown has changed (for the screen's own checks and tests).
    int changes() const { return changes_; }

    // The three text lines (program text): the fix mode, the course and the satellites in the fix
    // and in view; the dilutions of precision; the error estimates (empty without GST).
    static std::string modeLine(const Sky& sky);
    static std::string dopLine(const Sky& sky);
    static std::string errorLine(const Sky& sky);
    // A satellite as a screen reader says it: "GPS 7" and "elevaci\xf3n 46\xba, azimut 259\xba,
    // se\xf1al 36 dB-Hz, en el fix".
    static std::string satelliteName(const Satellite& s);
    static std::string satelliteDescription(const Satellite& s);

signals:
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void display(const Sky& sky);
    void placeItems();

    Sky sky_;
    int changes_ = 0;
    Label* lines_[3] = {};
    std::vector<QWidget*> items_;  // one per satellite, over its bar: what a screen reader reads
};

}  // namespace zentrav
