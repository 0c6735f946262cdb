#pragma once

#include <QLoggingCategory>

namespace korvalt {

// The log of the settings storage's own failures.
Q_DECLARE_LOGGING_CATEGORY(lcDefaults)

// Sets the settings file aside, as the history is, when it cannot be read: the application then
// starts from the defaults and writes a new file, and the old one stays for the user. Run once at
// start, before anything reads a setting.
void keepUnreadableSettingsAside();

} // namespace korvalt
