// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/stsbat.h"

#include <QProgressBar>

#include <algorithm>

#include "core/text.h"
#include "kit/accessible.h"
#include "kit/controls.h"
#include "kit/dialog.h"
#include "kit/form.h"
#include "platform/power.h"

namespace zentrav {

namespace {

// Controls placed in code before the box is shown count two pixels per layout unit.
constexpr int kPixelsPerLayoutUnit = 2;
constexpr QSize kBoxPixels(220, 60);
QRect layout(int x, int y, int w, int h) {
    return QRect(x * kPixelsPerLayoutUnit, y * kPixelsPerLayoutUnit, w * kPixelsPerLayoutUnit, h * kPixelsPerLayoutUnit);
}
constexpr int kChargeWidth = 10;

}  // namespace

std::string chargeText(int charge) {
    if (charge == kBatteryUnknown) return "Carga desconocida";
    return padLeft(std::to_string(charge), kChargeWidth) + " %";
}

std::unique_ptr<Dialog> batteryBox(int charge) {
    auto box = std::make_unique<Dialog>(QStringLiteral("Estado de la bateria"), kBoxPixels, nullptr);
    Dialog* d = box.get();
    const std::string text = chargeText(charge);
    // Width: 6 units a character, less 4; kept inside the box.
    QRect textAt = layout(30, 2, 6 * LEN(text) - 4, 15);
    textAt.setRight(std::min(textAt.right(), kBoxPixels.width() - 1));
    auto* label = d->addControl(new Label, Form::kNoId, textAt);
    label->setBytes(text);
    label->setAccessibleName(QStringLiteral("Carga de la bateria"));

    auto* bar = d->addControl(new QProgressBar, Form::kNoId, layout(6, 18, 100, 9));
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    bar->setAccessibleName(QStringLiteral("Carga de la bateria"));
    // A charge above 100 fills the bar; an unknown one leaves it empty, without a value to read:
    // readers, who would read the empty bar's -1, read only the text that says so.
    if (charge == kBatteryUnknown) {
        bar->reset();
        hideFromReaders(bar);
    } else
        bar->setValue(std::clamp(charge, 0, 100));

    d->onTap([d] { d->accept(); });
    return box;
}

void STSBAT() { batteryBox(BATTERYLIFE())->run(); }

}  // namespace zentrav
