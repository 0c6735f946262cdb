#include "settings/SettingsViewModel.h"

#include "history/AutoCleanScheduler.h"
#include "settings/SettingsHost.h"

namespace korvalt {

SettingsViewModel::SettingsViewModel(SettingsHost &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_shortcut(host.shortcut())
    , m_cutShortcut(host.cutShortcut())
    , m_autoCleanSettings(host.autoCleanSettings())
    , m_globalCutEnabled(host.globalCutEnabled())
{
}

void SettingsViewModel::setShortcut(const Shortcut &shortcut)
{
    m_shortcut = shortcut;
    emit shortcutChanged();
    applyPendingChanges();
}

void SettingsViewModel::setCutShortcut(const Shortcut &shortcut)
{
    m_cutShortcut = shortcut;
    emit cutShortcutChanged();
    applyPendingChanges();
}

void SettingsViewModel::setAutoCleanSettings(const AutoCleanSettings &settings)
{
    m_autoCleanSettings = settings;
    emit autoCleanSettingsChanged();
    applyPendingChanges();
}

void SettingsViewModel::setGlobalCutEnabled(bool enabled)
{
    m_globalCutEnabled = enabled;
    emit globalCutEnabledChanged();
    applyPendingChanges();
}

void SettingsViewModel::setAutoCleanMode(AutoCleanMode mode, bool on)
{
    AutoCleanSettings settings = m_autoCleanSettings;
    if (on)
        settings.modes.insert(mode);
    else
        settings.modes.erase(mode);
    setAutoCleanSettings(settings);
}

void SettingsViewModel::reload()
{
    // All four first, then the passes, as a screen sees one update.
    const bool applying = std::exchange(m_applying, true);
    setShortcut(m_host.shortcut());
    setCutShortcut(m_host.cutShortcut());
    setAutoCleanSettings(m_host.autoCleanSettings());
    setGlobalCutEnabled(m_host.globalCutEnabled());
    m_applying = applying;
    applyPendingChanges();
}

void SettingsViewModel::screenAppeared()
{
    m_seen = watched();
    m_observed = true;
    reload();
}

void SettingsViewModel::screenDisappeared()
{
    m_observed = false;
}

void SettingsViewModel::hostAutoCleanSettingsChanged()
{
    if (!m_applying)
        setAutoCleanSettings(m_host.autoCleanSettings());
}

void SettingsViewModel::updateAutoClean(const AutoCleanSettings &settings)
{
    // The screen edits the modes and the confirmation only. The run dates are the scheduler's: the
    // host's are the current ones, and older staged ones would let a daily clean run twice.
    const AutoCleanSettings inForce = m_host.autoCleanSettings();
    AutoCleanSettings applied = inForce;
    applied.modes = settings.modes;
    applied.confirm = settings.confirm;
    m_host.setAutoCleanSettings(applied);
    // Every pass hands the settings back: only what changed is stored.
    AutoCleanSettings::save(m_host.autoCleanSettings(), inForce);
    m_host.autoCleanScheduler().start();
    setAutoCleanSettings(m_host.autoCleanSettings());
}

void SettingsViewModel::applyChanges()
{
    if (!m_host.updateShortcut(m_shortcut)) {
        emit shortcutRejected();
        reload();
        return;
    }
    setShortcut(m_host.shortcut());
    updateAutoClean(m_autoCleanSettings);
    m_host.updateCutShortcut(m_cutShortcut);
    setCutShortcut(m_host.cutShortcut());
    m_host.setGlobalCutEnabled(m_globalCutEnabled);
    setGlobalCutEnabled(m_host.globalCutEnabled());
}

SettingsViewModel::Watched SettingsViewModel::watched() const
{
    return {m_shortcut, m_cutShortcut, m_autoCleanSettings.modes, m_autoCleanSettings.confirm, m_globalCutEnabled};
}

void SettingsViewModel::applyPendingChanges()
{
    if (!m_observed || m_applying)
        return;
    m_applying = true;
    // Each changed value is one pass; a pass may itself change values (a roll-back), which the
    // next round sees.
    while (watched() != m_seen) {
        const Watched now = watched();
        if (now.shortcut != m_seen.shortcut)
            m_seen.shortcut = now.shortcut;
        else if (now.cutShortcut != m_seen.cutShortcut)
            m_seen.cutShortcut = now.cutShortcut;
        else if (now.modes != m_seen.modes)
            m_seen.modes = now.modes;
        else if (now.confirm != m_seen.confirm)
            m_seen.confirm = now.confirm;
        else
            m_seen.globalCutEnabled = now.globalCutEnabled;
        applyChanges();
    }
    m_applying = false;
}

} // namespace korvalt
