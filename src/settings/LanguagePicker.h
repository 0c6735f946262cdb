#pragma once

#include "settings/HoverButton.h"
#include "theme/LanguageManager.h"

class QMenu;

namespace korvalt {

// The name a language is listed by: the looked-up "settings.language.system" for the system's
// choice, else the language's own name in that language, the same in every interface language.
QString displayName(AppLanguage language);

// A menu of the interface languages, labelled with the chosen one. Choosing an entry asks for it
// (`languageSelected`); the owner shows the language in force with setSelectedLanguage.
class LanguagePicker : public HoverButton {
    Q_OBJECT
public:
    explicit LanguagePicker(AppLanguage selectedLanguage, QWidget *parent = nullptr);

    AppLanguage selectedLanguage() const { return m_selected; }
    void setSelectedLanguage(AppLanguage language);
    // The menu as it opens: one entry per language, the chosen one checked.
    QMenu *menu() const { return m_menu; }

    QSize sizeHint() const override;

signals:
    void languageSelected(korvalt::AppLanguage language);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildMenu();

    AppLanguage m_selected;
    QMenu *m_menu;
};

} // namespace korvalt
