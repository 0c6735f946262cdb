#pragma once

#include "history/AutoCleanScheduler.h"
#include "history/Store.h"
#include "platform/fake/FakeCloudContainer.h"
#include "settings/SettingsHost.h"
#include "support/ManualScheduler.h"
#include "sync/CloudSyncCoordinator.h"

#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>

// Failing comparisons show texts as texts.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace korvalt::test {

// A host whose hot-key registration is scripted (a set of combinations the desktop refuses) and
// that records, in order, what the settings screen asked of it.
class FakeSettingsHost final : public SettingsHost {
public:
    Shortcut shortcut() const override { return liveShortcut; }
    Shortcut cutShortcut() const override { return liveCutShortcut; }
    AutoCleanSettings autoCleanSettings() const override { return liveAutoClean; }
    bool globalCutEnabled() const override { return liveGlobalCut; }

    bool updateShortcut(const Shortcut &shortcut) override
    {
        calls.append(QStringLiteral("updateShortcut %1").arg(shortcut.desktopDisplayString()));
        if (refused.contains(shortcut.desktopDisplayString()))
            return false;
        liveShortcut = shortcut;
        return true;
    }
    void updateCutShortcut(const Shortcut &shortcut) override
    {
        calls.append(QStringLiteral("updateCutShortcut %1").arg(shortcut.desktopDisplayString()));
        liveCutShortcut = shortcut;
    }
    void setGlobalCutEnabled(bool enabled) override
    {
        calls.append(QStringLiteral("setGlobalCutEnabled %1").arg(enabled));
        liveGlobalCut = enabled;
    }
    void setAutoCleanSettings(const AutoCleanSettings &settings) override
    {
        calls.append(QStringLiteral("setAutoCleanSettings"));
        liveAutoClean = settings;
    }
    AutoCleanScheduler &autoCleanScheduler() override { return scheduler; }
    CloudSyncCoordinator &cloudSync() override { return sync; }

    void setPanelHotKeySuspended(bool suspended) override
    {
        calls.append(QStringLiteral("setPanelHotKeySuspended %1").arg(suspended));
    }
    bool canHoldBackKeys() const override { return holdsBackKeys; }
    const platform::KeyEventDecoder *keyEventDecoder() const override { return decoder; }
    bool isAccessibilityTrusted(bool prompt) override
    {
        if (prompt)
            calls.append(QStringLiteral("trust prompt"));
        return trusted;
    }
    bool hasKeyboardSettings() const override { return keyboardSettings; }
    void openKeyboardSettings() override { calls.append(QStringLiteral("openKeyboardSettings")); }
    void checkForUpdates() override { calls.append(QStringLiteral("checkForUpdates")); }

    // The calls whose text starts with the prefix.
    QStringList callsOf(const QString &prefix) const { return calls.filter(QRegularExpression("^" + prefix)); }

    Shortcut liveShortcut {9, CarbonModifier::command | CarbonModifier::option};
    Shortcut liveCutShortcut {7, CarbonModifier::command};
    AutoCleanSettings liveAutoClean;
    bool liveGlobalCut = true;
    QSet<QString> refused;
    bool trusted = true;
    bool keyboardSettings = true;
    bool holdsBackKeys = true;
    const platform::KeyEventDecoder *decoder = nullptr;
    QStringList calls;

    QTemporaryDir folder;
    Store store {folder.filePath(QStringLiteral("history.json"))};
    ManualScheduler clock;
    AutoCleanScheduler scheduler {store, clock,
        {[this] { return liveAutoClean; },
            [this](const AutoCleanSettings &settings) {
                liveAutoClean = settings;
                AutoCleanSettings::save(settings);
            },
            [] { return true; }}};
    platform::FakeCloudContainer cloud;
    CloudSyncCoordinator sync {store, {.container = &cloud, .scheduler = clock}};
};

} // namespace korvalt::test
