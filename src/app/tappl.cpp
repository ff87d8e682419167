// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/tappl.h"

#include <QWidget>

#include "app/globals.h"
#include "core/date.h"
#include "kit/settings.h"
#include "platform/folder.h"

namespace zentrav {

namespace {
constexpr const char* kMarkerFile = "borra.me";
}

std::unique_ptr<TAppl> TAppl::New() {
    auto appl = std::make_unique<TAppl>();
    appl->cDirLocal = programFolder();
    appl->lCerrar = false;
    // Tables: dBase files with a compound index of the same base name, opened with the table, its
    // first order active, deleted records hidden. These are the table layer's fixed rules.
    kitSettings().confirmMode = true;
    dateSettings().format = "dd-mm-yy";  // four-digit years stay off
    dateSettings().epoch = 1919;
    return appl;
}

void TAppl::END() {
    lCerrar = true;
    eraseFile(cDirLocal + kMarkerFile);
    if (OWND) OWND->close();
}

}  // namespace zentrav
