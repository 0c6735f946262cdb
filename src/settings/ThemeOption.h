#pragma once

#include "settings/HoverButton.h"
#include "theme/ThemeManager.h"

namespace korvalt {

class EasedFlag;

// One theme of the theme picker: a swatch, the theme's fixed name and, when selected, a check mark.
class ThemeOption : public HoverButton {
    Q_OBJECT
public:
    ThemeOption(ThemeMode theme, bool isSelected, QWidget *parent = nullptr);

    ThemeMode theme() const { return m_theme; }
    bool isSelected() const;
    void setSelected(bool selected);
    // "Light" or "Dark", the same in every interface language.
    static QString name(ThemeMode theme);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemeMode m_theme;
    EasedFlag *m_selected;
};

} // namespace korvalt
