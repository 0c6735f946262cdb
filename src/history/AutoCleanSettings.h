#pragma once

#include "core/SettingsSchema.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <set>

namespace korvalt {

enum class AutoCleanMode { none, onLaunch, daily, weekly };

inline constexpr std::array allAutoCleanModes {
    AutoCleanMode::none, AutoCleanMode::onLaunch, AutoCleanMode::daily, AutoCleanMode::weekly};

QString rawValue(AutoCleanMode mode);
// Exactly one of the four raw values, case-sensitive; any other text is no mode.
std::optional<AutoCleanMode> autoCleanModeFromRawValue(const QString &text);

namespace schema {
// The modes as a JSON array of their raw values, kept as data. While they cannot be read the older
// single mode is.
std::optional<std::set<AutoCleanMode>> storedAutoCleanModes(const QVariant &stored);
QVariant autoCleanModesStoredForm(const std::set<AutoCleanMode> &modes);
inline const SettingKey<std::set<AutoCleanMode>> autoCleanModes {"settings.autoClean.modes", {}, storedAutoCleanModes,
    "a list of clean-up modes", "the older settings.autoClean.mode or no modes", autoCleanModesStoredForm};
} // namespace schema

// When the history is emptied of everything neither pinned nor locked, and when that last happened.
// Kept in the user's settings key by key.
struct AutoCleanSettings {
    std::set<AutoCleanMode> modes;
    bool confirm = false;
    std::optional<QDateTime> lastRunAt;
    std::optional<QDateTime> lastDailyRunAt;
    std::optional<QDateTime> lastWeeklyRunAt;

    friend bool operator==(const AutoCleanSettings &, const AutoCleanSettings &) = default;

    bool contains(AutoCleanMode mode) const { return modes.contains(mode); }

    // Reads the stored settings; an older single mode is turned into the new form, which is then
    // stored. A stored value of the wrong kind reads as its default, with one log line.
    static AutoCleanSettings load();
    // Stores every value; with the settings in force before, only the values that differ from them,
    // so a stored value that could not be read stays as it is until that value is changed.
    static void save(const AutoCleanSettings &settings, const std::optional<AutoCleanSettings> &inForce = std::nullopt);
};

} // namespace korvalt
