#pragma once

#include "history/AutoCleanSettings.h"
#include "integration/Shortcut.h"

namespace korvalt {

class AutoCleanScheduler;
class CloudSyncCoordinator;

namespace platform {
class KeyEventDecoder;
} // namespace platform

// What the settings screen needs of the application that owns the live settings: the values it
// stages, the operations that apply them, and the few desktop services its sections offer.
// The application delegate implements it. Main thread only.
class SettingsHost {
public:
    virtual ~SettingsHost() = default;

    virtual Shortcut shortcut() const = 0;
    virtual Shortcut cutShortcut() const = 0;
    virtual AutoCleanSettings autoCleanSettings() const = 0;
    virtual bool globalCutEnabled() const = 0;

    // Registers the panel hot key; on failure the previous one stays registered and nothing is stored.
    virtual bool updateShortcut(const Shortcut &shortcut) = 0;
    virtual void updateCutShortcut(const Shortcut &shortcut) = 0;
    virtual void setGlobalCutEnabled(bool enabled) = 0;
    // Makes the settings the current ones; storing them is the caller's.
    virtual void setAutoCleanSettings(const AutoCleanSettings &settings) = 0;
    virtual AutoCleanScheduler &autoCleanScheduler() = 0;
    // The switch and state of cloud sync, which the screen writes straight into.
    virtual CloudSyncCoordinator &cloudSync() = 0;

    // While a shortcut is being recorded the panel's own hot key is released, so that pressing the
    // current combination reaches the recorder; false registers the current shortcut again.
    virtual void setPanelHotKeySuspended(bool suspended) = 0;
    // Whether the desktop lets this program hold back another program's keys. Without it the cut
    // shortcut can never act, so neither it nor its Input Monitoring permission is offered.
    virtual bool canHoldBackKeys() const = 0;
    // Reads recorded keys by position; none where the desktop gives no key positions.
    virtual const platform::KeyEventDecoder *keyEventDecoder() const = 0;

    // Whether this process may paste into other applications; with the prompt a missing
    // permission is explained to the user.
    virtual bool isAccessibilityTrusted(bool prompt) = 0;
    // The running desktop's keyboard settings screen, where it offers one.
    virtual bool hasKeyboardSettings() const = 0;
    virtual void openKeyboardSettings() = 0;

    // The user-initiated update check; does nothing when updates are not configured.
    virtual void checkForUpdates() = 0;
};

} // namespace korvalt
