#include "settings/FlatCapsuleButton.h"
#include "settings/FlatCheckbox.h"
#include "settings/LanguagePicker.h"
#include "settings/ThemeOption.h"
#include "settings/ThemePicker.h"

#include "support/IsolatedSettings.h"
#include "theme/Theme.h"
#include "theme/ThemeManager.h"

#include <QMenu>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace korvalt;

namespace {

TEST(FlatCheckbox, AClickAnywhereOnTheRowAsksForTheOppositeValue)
{
    FlatCheckbox box(QStringLiteral("Clear at launch"), false);
    box.resize(300, 20);
    QSignalSpy toggled(&box, &FlatCheckbox::toggled);
    for (const int x : {4, 150, 295}) // the box, the label, the spacer
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(x, 10));
    ASSERT_EQ(toggled.count(), 3);
    EXPECT_TRUE(toggled.at(0).at(0).toBool());
    EXPECT_FALSE(box.isOn()) << "the owner decides";
    box.setOn(true);
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_FALSE(toggled.last().at(0).toBool());
}

TEST(FlatCapsuleButton, TheSymbolTakesRoomOnlyWhenGiven)
{
    const FlatCapsuleButton plain(QStringLiteral("Add"));
    const FlatCapsuleButton withSymbol(QStringLiteral("Add"), Symbol("plus"));
    EXPECT_EQ(plain.icon(), std::nullopt);
    EXPECT_EQ(withSymbol.sizeHint().width() - plain.sizeHint().width(), 10 + 4);
}

TEST(ThemePicker, ExactlyTheThemeInForceIsSelected)
{
    ThemePicker picker(ThemeMode::dark);
    QSignalSpy selected(&picker, &ThemePicker::themeSelected);
    const QList<ThemeOption *> options = picker.options();
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[0]->theme(), ThemeMode::light);
    EXPECT_FALSE(options[0]->isSelected());
    EXPECT_TRUE(options[1]->isSelected());

    options[1]->click(); // the selected one again: asks for the same theme
    options[0]->click();
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected.at(0).at(0).value<ThemeMode>(), ThemeMode::dark);
    EXPECT_EQ(selected.at(1).at(0).value<ThemeMode>(), ThemeMode::light);
    picker.setSelectedTheme(ThemeMode::light);
    EXPECT_TRUE(options[0]->isSelected());
    EXPECT_FALSE(options[1]->isSelected());
}

TEST(LanguagePicker, ListsTheFourLanguagesWithTheCurrentOneChecked)
{
    test::IsolatedSettings isolated;
    LanguageManager::shared().setCurrentLanguage(AppLanguage::es);
    LanguagePicker picker(AppLanguage::ptBR);
    QSignalSpy selected(&picker, &LanguagePicker::languageSelected);

    QStringList names;
    QStringList checked;
    for (QAction *entry : picker.menu()->actions()) {
        names.append(entry->text());
        if (!entry->icon().isNull())
            checked.append(entry->objectName());
    }
    EXPECT_EQ(names,
        (QStringList {localized(QStringLiteral("settings.language.system")), "English", "Português", "Español"}));
    EXPECT_EQ(checked, QStringList {"ptBR"});
    EXPECT_EQ(ThemeOption::name(ThemeMode::dark), QStringLiteral("Dark")) << "fixed whatever the language";

    picker.menu()->actions().at(1)->trigger();
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).value<AppLanguage>(), AppLanguage::en);
    LanguageManager::shared().setCurrentLanguage(AppLanguage::system);
}

TEST(LanguagePicker, TheMenuIsDrawnInTheThemeWithAVisibleCheckMark)
{
    test::IsolatedSettings isolated;
    for (const ThemeMode theme : allThemeModes) {
        ThemeManager::shared().setCurrentTheme(theme);
        LanguagePicker picker(AppLanguage::en);
        picker.resize(200, 28);
        picker.show();
        picker.click();
        QMenu *menu = picker.menu();
        ASSERT_TRUE(menu->isVisible());
        const QImage picture = menu->grab().toImage();
        const QColor background = picture.pixelColor(picture.width() - 4, picture.height() / 2);
        EXPECT_LT(std::abs(background.lightnessF() - Theme::surfaceColor().lightnessF()), 0.08)
            << rawValue(theme).toStdString() << ": " << background.name().toStdString();
        const QAction *checked = menu->actions().at(1);
        const QImage mark = checked->icon().pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32);
        float darkest = 1;
        float lightest = 0;
        for (int y = 0; y < mark.height(); ++y) {
            for (int x = 0; x < mark.width(); ++x) {
                const QColor ink = mark.pixelColor(x, y);
                if (ink.alpha() == 255) {
                    darkest = std::min(darkest, ink.lightnessF());
                    lightest = std::max(lightest, ink.lightnessF());
                }
            }
        }
        // The mark's ink stands out from the menu's background.
        const float contrast
            = theme == ThemeMode::dark ? darkest - background.lightnessF() : background.lightnessF() - lightest;
        EXPECT_GT(contrast, 0.5) << rawValue(theme).toStdString();
        menu->close();
    }
    ThemeManager::shared().setCurrentTheme(ThemeMode::light);
}

} // namespace
