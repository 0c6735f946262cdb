#pragma once

#include "core/SettingsSchema.h"
#include "integration/Shortcut.h"

namespace korvalt::schema {

// A stored shortcut: its JSON as data. A bare key would be taken from every application on the
// desktop, so one without Ctrl, Alt or Super cannot be read.
std::optional<Shortcut> storedShortcut(const QVariant &stored);
QVariant shortcutStoredForm(const Shortcut &shortcut);

inline constexpr SettingKey<Shortcut> globalShortcut {"settings.globalShortcut",
    {9, CarbonModifier::command | CarbonModifier::option}, storedShortcut, "a shortcut with Ctrl, Alt or Super",
    "the default Ctrl+Alt+V", shortcutStoredForm};
inline constexpr SettingKey<Shortcut> cutShortcut {"settings.cutShortcut", {7, CarbonModifier::command}, storedShortcut,
    "a shortcut with Ctrl, Alt or Super", "the default Ctrl+X", shortcutStoredForm};

} // namespace korvalt::schema
