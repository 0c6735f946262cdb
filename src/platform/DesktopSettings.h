#pragma once

namespace korvalt::platform {

// The running desktop's own settings screens that the application sends the user to.
class DesktopSettings {
public:
    virtual ~DesktopSettings() = default;

    // Whether the desktop offers a keyboard settings screen that can be started here.
    virtual bool hasKeyboardSettings() const = 0;
    // Starts that screen; false when there is none or it could not be started.
    virtual bool openKeyboardSettings() = 0;
};

} // namespace korvalt::platform
