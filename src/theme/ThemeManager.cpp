#include "theme/ThemeManager.h"

#include "core/MainQueue.h"
#include "core/NotificationCenter.h"
#include "core/SettingsValues.h"

#include <QSettings>

namespace korvalt {

QString rawValue(ThemeMode mode)
{
    return mode == ThemeMode::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

static ThemeMode storedTheme()
{
    QStringList choices;
    for (const ThemeMode mode : allThemeModes)
        choices.append(rawValue(mode));
    const QString stored = readChoice(QSettings(), ThemeManager::settingsKey, choices, rawValue(ThemeMode::light));
    return stored == rawValue(ThemeMode::dark) ? ThemeMode::dark : ThemeMode::light;
}

ThemeManager::ThemeManager(QObject *parent)
    : QObject(parent)
    , m_currentTheme(storedTheme())
{
}

ThemeManager &ThemeManager::shared()
{
    // Kept for the whole process, past the application object.
    static ThemeManager *const instance = new ThemeManager;
    return *instance;
}

void ThemeManager::setCurrentTheme(ThemeMode mode)
{
    m_currentTheme = mode;
    emit currentThemeChanged(mode);
    QSettings().setValue(settingsKey, rawValue(mode));
    runOnMain([] { NotificationCenter::defaultCenter().post(Notifications::themeDidChange); });
}

} // namespace korvalt
