#include "settings/ThemePicker.h"

#include "settings/ThemeOption.h"

#include <QHBoxLayout>

namespace korvalt {

ThemePicker::ThemePicker(ThemeMode selectedTheme, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (const ThemeMode theme : allThemeModes) {
        auto *option = new ThemeOption(theme, theme == selectedTheme);
        option->setObjectName(rawValue(theme));
        connect(option, &QAbstractButton::clicked, this, [this, theme] { emit themeSelected(theme); });
        layout->addWidget(option);
    }
}

void ThemePicker::setSelectedTheme(ThemeMode theme)
{
    for (ThemeOption *option : options())
        option->setSelected(option->theme() == theme);
}

QList<ThemeOption *> ThemePicker::options() const
{
    return findChildren<ThemeOption *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace korvalt
