#include "settings/FlatCapsuleButton.h"
#include "settings/FlatCheckbox.h"
#include "settings/LanguagePicker.h"
#include "settings/ThemeOption.h"
#include "settings/ThemePicker.h"

#include "support/IsolatedSettings.h"

#include <QMenu>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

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

} // namespace
