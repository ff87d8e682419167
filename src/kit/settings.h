// Settings of the user interface kit that hold for the whole run.
#pragma once

namespace zentrav {

struct KitSettings {
    // With confirm mode off, filling the last position of an edit field moves the focus on as
    // Enter would.
    bool confirmMode = false;
};

KitSettings& kitSettings();

}  // namespace zentrav
