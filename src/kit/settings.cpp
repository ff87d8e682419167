#include "kit/settings.h"

namespace zentrav {

KitSettings& kitSettings() {
    static KitSettings settings;
    return settings;
}

}  // namespace zentrav
