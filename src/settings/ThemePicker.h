#pragma once

#include "theme/ThemeManager.h"

#include <QWidget>

namespace korvalt {

class ThemeOption;

// The two themes side by side; choosing one asks for it (`themeSelected`), the owner shows the
// theme in force with setSelectedTheme.
class ThemePicker : public QWidget {
    Q_OBJECT
public:
    explicit ThemePicker(ThemeMode selectedTheme, QWidget *parent = nullptr);

    void setSelectedTheme(ThemeMode theme);
    QList<ThemeOption *> options() const;

signals:
    void themeSelected(korvalt::ThemeMode theme);
};

} // namespace korvalt
