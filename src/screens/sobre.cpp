// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/sobre.h"

#include "app/globals.h"
#include "app/tappl.h"
#include "kit/controls.h"
#include "kit/dialog.h"

namespace zentrav {

namespace {
constexpr int kBanner = 200;
constexpr int kNameVersion = 201;
constexpr int kCopyright = 202;
}  // namespace

std::unique_ptr<Dialog> aboutBox() {
    // No owner is named: the box belongs to the window active now (the menu).
    auto box = std::make_unique<Dialog>(QStringLiteral("ABOUT"));
    Dialog* d = box.get();
    d->picture(kBanner)->load(QStringLiteral("VELTA"));
    if (OAPPL) {
        d->label(kNameVersion)->setBytes(OAPPL->cName + " " + OAPPL->cVer);
        d->label(kCopyright)->setBytes(OAPPL->cCpyRght);
    }
    // A tap anywhere closes the box: its background and texts, and the picture alike.
    d->onTap([d] { d->accept(); });
    QObject::connect(d->picture(kBanner), &Picture::clicked, d, [d] { d->accept(); });
    return box;
}

void SOBRE() {
    std::unique_ptr<Dialog> box = aboutBox();
    box->run();
    box->picture(kBanner)->release();
}

}  // namespace zentrav
