#pragma once

#include <QObject>
#include <QString>

#include <array>
#include <optional>

namespace korvalt {

namespace Notifications {
// Posted on the main queue after every theme assignment, for views that draw themselves.
inline const QString themeDidChange = QStringLiteral("themeDidChange");
} // namespace Notifications

enum class ThemeMode { light, dark };

inline constexpr std::array allThemeModes {ThemeMode::light, ThemeMode::dark};

QString rawValue(ThemeMode mode);

// The application's own light or dark look, chosen in the settings screen and kept across launches.
class ThemeManager : public QObject {
    Q_OBJECT

public:
    inline static const QString settingsKey = QStringLiteral("appThemeMode");

    // Reads the stored choice; anything but exactly "dark" is the light theme.
    explicit ThemeManager(QObject *parent = nullptr);

    static ThemeManager &shared();

    ThemeMode currentTheme() const { return m_currentTheme; }
    // Every assignment, also of the theme in force, tells observers, stores the choice and posts
    // "themeDidChange" in a later turn of the main queue.
    void setCurrentTheme(ThemeMode mode);

signals:
    void currentThemeChanged(korvalt::ThemeMode mode);

private:
    ThemeMode m_currentTheme;
};

} // namespace korvalt
