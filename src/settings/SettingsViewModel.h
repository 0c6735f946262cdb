#pragma once

#include "history/AutoCleanSettings.h"
#include "integration/Shortcut.h"

#include <QObject>

namespace korvalt {

class SettingsHost;

// The settings screen's staging copy of the two shortcuts, the global-cut flag and the automatic
// clean-up settings. While the screen observes it, every change of a watched value (either
// shortcut, the clean-up modes or confirmation, the cut flag) runs one apply pass into the host;
// a panel shortcut the desktop refuses rolls every staged value back to the host's.
class SettingsViewModel : public QObject {
    Q_OBJECT

public:
    explicit SettingsViewModel(SettingsHost &host, QObject *parent = nullptr);

    SettingsHost &host() const { return m_host; }

    Shortcut shortcut() const { return m_shortcut; }
    Shortcut cutShortcut() const { return m_cutShortcut; }
    AutoCleanSettings autoCleanSettings() const { return m_autoCleanSettings; }
    bool globalCutEnabled() const { return m_globalCutEnabled; }

    void setShortcut(const Shortcut &shortcut);
    void setCutShortcut(const Shortcut &shortcut);
    void setAutoCleanSettings(const AutoCleanSettings &settings);
    void setGlobalCutEnabled(bool enabled);
    // One mode in or out of the staged modes, as one change of the settings.
    void setAutoCleanMode(AutoCleanMode mode, bool on);

    // Copies the four values from the host again.
    void reload();
    // The screen came into view: changes from here on are applied; the staged values are brought
    // up to date with the host.
    void screenAppeared();
    // The screen is gone: changes are staged only.
    void screenDisappeared();

    // The host's clean-up settings changed outside a pass (a clean stamped its dates): the staged
    // copy follows them.
    void hostAutoCleanSettingsChanged();
    // Saves the modes and confirmation of the settings into the host (with the host's own run
    // dates), restarts its clean-up check and copies back the dates a due clean-up stamped.
    void updateAutoClean(const AutoCleanSettings &settings);
    // The apply pass: registers the staged panel shortcut, then applies the other three values;
    // when the shortcut is refused, announces it and reloads everything from the host.
    void applyChanges();

signals:
    void shortcutChanged();
    void cutShortcutChanged();
    void autoCleanSettingsChanged();
    void globalCutEnabledChanged();
    // The desktop refused the panel shortcut; the screen shows its alert.
    void shortcutRejected();

private:
    // The values whose changes start a pass, as last seen by the screen.
    struct Watched {
        Shortcut shortcut;
        Shortcut cutShortcut;
        std::set<AutoCleanMode> modes;
        bool confirm = false;
        bool globalCutEnabled = false;
        friend bool operator==(const Watched &, const Watched &) = default;
    };

    Watched watched() const;
    // Runs one pass for each watched value that differs from what the screen saw last, in order.
    void applyPendingChanges();

    SettingsHost &m_host;
    Shortcut m_shortcut;
    Shortcut m_cutShortcut;
    AutoCleanSettings m_autoCleanSettings;
    bool m_globalCutEnabled = false;
    bool m_observed = false;
    bool m_applying = false;
    Watched m_seen;
};

} // namespace korvalt
