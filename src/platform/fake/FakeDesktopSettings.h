#pragma once

#include "platform/DesktopSettings.h"

namespace korvalt::platform {

// A desktop with or without a keyboard settings screen; counts the openings.
class FakeDesktopSettings final : public DesktopSettings {
public:
    bool hasKeyboardSettings() const override { return keyboardSettings; }
    bool openKeyboardSettings() override
    {
        if (!keyboardSettings)
            return false;
        ++keyboardSettingsOpened;
        return true;
    }

    bool keyboardSettings = true;
    int keyboardSettingsOpened = 0;
};

} // namespace korvalt::platform
