// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/settings.h"

namespace zentrav {

KitSettings& kitSettings() {
    static KitSettings settings;
    return settings;
}

}  // namespace zentrav
