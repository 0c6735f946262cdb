#pragma once

#include "core/SettingsValues.h"

#include <QDateTime>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace korvalt {

// One stored value: its key, the value in force while none can be read, and how a stored value is
// read. A value that cannot be read gives the fallback with one line on the Defaults log naming
// the key, `typeName` and `standIn`; it is never rewritten. `encode` gives the stored form of a
// type that has its own (none: stored as Qt keeps the type).
template<typename T> struct SettingKey {
    const char *key = nullptr;
    T fallback {};
    std::optional<T> (*parse)(const QVariant &stored) = nullptr;
    const char *typeName = nullptr;
    const char *standIn = nullptr;
    QVariant (*encode)(const T &value) = nullptr;

    QString name() const { return QString::fromLatin1(key); }
};

// The stored value; none when absent or unreadable (logged unless the key has no `typeName`).
template<typename T> std::optional<T> readStoredSetting(const QSettings &settings, const SettingKey<T> &setting)
{
    if (!setting.typeName) {
        const QVariant stored = settings.value(setting.name());
        return stored.isValid() ? setting.parse(stored) : std::nullopt;
    }
    return readSetting(settings, setting.name(), setting.parse, QString::fromLatin1(setting.typeName),
        QString::fromLatin1(setting.standIn));
}

template<typename T> std::optional<T> readStoredSetting(const SettingKey<T> &setting)
{
    return readStoredSetting(QSettings(), setting);
}

// The stored value, else the fallback.
template<typename T> T readSetting(const QSettings &settings, const SettingKey<T> &setting)
{
    return readStoredSetting(settings, setting).value_or(setting.fallback);
}

template<typename T> T readSetting(const SettingKey<T> &setting)
{
    return readSetting(QSettings(), setting);
}

template<typename T> void storeSetting(QSettings &settings, const SettingKey<T> &setting, const T &value)
{
    settings.setValue(setting.name(), setting.encode ? setting.encode(value) : QVariant::fromValue(value));
}

template<typename T> void storeSetting(const SettingKey<T> &setting, const T &value)
{
    QSettings settings;
    storeSetting(settings, setting, value);
}

// Stores the value, or removes the key for none.
template<typename T> void storeSetting(const SettingKey<T> &setting, const std::optional<T> &value)
{
    QSettings settings;
    if (value)
        storeSetting(settings, setting, *value);
    else
        settings.remove(setting.name());
}

template<typename T> void removeSetting(const SettingKey<T> &setting)
{
    QSettings().remove(setting.name());
}

// One of a fixed set of texts: an enumeration's raw values, which the enumeration's library names.
struct ChoiceKey {
    const char *key = nullptr;
    const char *fallback = nullptr;

    QString name() const { return QString::fromLatin1(key); }
};

// The stored choice, else the fallback (an unreadable one logged).
QString readSetting(const ChoiceKey &setting, const QStringList &choices);
void storeSetting(const ChoiceKey &setting, const QString &choice);

// Every value the application keeps in the settings file. The values of a type that a higher
// library owns are declared beside that type with the same `SettingKey`: the two shortcuts
// (integration/ShortcutSettings.h), the three block colours (settings/AppearanceSettings.h) and
// the clean-up modes (history/AutoCleanSettings.h).
namespace schema {

// The panel's size, read as a pair, and its place as fractions of the screen's free span.
inline constexpr SettingKey<double> panelWidth {
    "panelWidth", 420, storedNumber, "a number", "the default size 420 x 620"};
inline constexpr SettingKey<double> panelHeight {
    "panelHeight", 620, storedNumber, "a number", "the default size 420 x 620"};
inline constexpr SettingKey<bool> hasCustomPosition {
    "hasCustomPosition", false, storedBoolean, "a Boolean", "the default false"};
inline constexpr SettingKey<double> panelRelativeX {
    "panelRelativeX", 0.5, storedFraction, "a number from 0 to 1", "the default placement, centred"};
inline constexpr SettingKey<double> panelRelativeY {
    "panelRelativeY", 0.5, storedFraction, "a number from 0 to 1", "the default placement, centred"};

inline constexpr ChoiceKey themeMode {"appThemeMode", "light"};
inline constexpr ChoiceKey language {"settings.language", "system"};

inline constexpr SettingKey<bool> globalCutEnabled {
    "settings.globalCutEnabled", true, storedBoolean, "a Boolean", "the default true"};
// Read at launch, removed by "-resetOnboarding", set however onboarding ends.
inline constexpr SettingKey<bool> onboardingCompleted {
    "onboarding.completed", false, storedBoolean, "a Boolean", "the default false"};

inline constexpr SettingKey<bool> autoCleanConfirm {
    "settings.autoClean.confirm", false, storedBoolean, "a Boolean", "the default false"};
inline const SettingKey<QDateTime> autoCleanLastRunAt {
    "settings.autoClean.lastRunAt", {}, storedDate, "a date", "no date"};
inline const SettingKey<QDateTime> autoCleanLastDailyRunAt {
    "settings.autoClean.lastDailyRunAt", {}, storedDate, "a date", "no date"};
inline const SettingKey<QDateTime> autoCleanLastWeeklyRunAt {
    "settings.autoClean.lastWeeklyRunAt", {}, storedDate, "a date", "no date"};
// The older single mode: only read while the modes cannot be, then turned into them and removed;
// anything but a mode's raw value is no mode, without a line.
inline const SettingKey<QString> autoCleanLegacyMode {"settings.autoClean.mode", {}, storedText, nullptr, nullptr};

inline const SettingKey<QStringList> excludedApplications {
    "settings.excludedBundleIds", {}, storedStringList, "a list of texts", "the default, an empty list"};

inline constexpr ChoiceKey blockStyle {"appearance.blockStyle", "alternate"};

inline constexpr SettingKey<bool> cloudSyncEnabled {
    "settings.iCloudSyncEnabled", false, storedBoolean, "a Boolean", "the default false"};

// Values the program makes itself: one that cannot be read is replaced without a line (no
// `typeName`).
// The sync's change token, as the server gave it.
inline const SettingKey<QString> cloudSyncChangeToken {"cloudSyncChangeToken", {}, storedText, nullptr, nullptr};
// The usage events' device identifier, under the application identifier followed by ".deviceId".
const SettingKey<QString> &deviceId();

} // namespace schema

} // namespace korvalt
