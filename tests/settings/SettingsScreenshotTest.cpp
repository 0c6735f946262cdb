#include "settings/OnboardingView.h"
#include "settings/OnboardingWindowController.h"
#include "settings/SettingsContentView.h"
#include "settings/SettingsViewModel.h"

#include "FakeSettingsHost.h"
#include "integration/ExclusionSettings.h"
#include "support/EventLoop.h"
#include "support/IsolatedSettings.h"
#include "theme/LanguageManager.h"
#include "theme/ThemeManager.h"

#include <QDir>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace korvalt;

namespace {

// Writes pictures of the settings screen and the onboarding pages under the build tree, for a
// person to look at; it checks only that they were drawn.
class SettingsScreenshots : public ::testing::Test {
protected:
    // As on X11, where no key can be held back: no cut shortcut is offered.
    SettingsScreenshots() { host.holdsBackKeys = false; }

    static QString folder()
    {
        QString path = QStringLiteral(KORVALT_SCREENSHOT_DIR);
        QDir().mkpath(path);
        return path;
    }

    static void save(QWidget &widget, const QString &name)
    {
        widget.show();
        test::drainMainQueue();
        const QPixmap picture = widget.grab();
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(QDir(folder()).filePath(name + QStringLiteral(".png"))));
    }

    test::IsolatedSettings isolated;
    test::FakeSettingsHost host;
};

TEST_F(SettingsScreenshots, SettingsScreenInBothThemes)
{
    ExclusionSettings::shared().setExcludedBundleIds({QStringLiteral("org.keepassxc.KeePassXC")});
    host.trusted = false;
    host.liveAutoClean.modes = {AutoCleanMode::daily};
    for (const ThemeMode theme : allThemeModes) {
        ThemeManager::shared().setCurrentTheme(theme);
        SettingsViewModel model(host);
        SettingsContentView screen(model);
        screen.resize(420, 1500);
        save(screen, QStringLiteral("settings-%1").arg(rawValue(theme)));
        // As the panel shows it: the lower sections under the scroll bar.
        screen.resize(420, 560);
        save(screen, QStringLiteral("settings-%1-scrolling").arg(rawValue(theme)));
    }
    ThemeManager::shared().setCurrentTheme(ThemeMode::light);
    ExclusionSettings::shared().setExcludedBundleIds({});
}

TEST_F(SettingsScreenshots, SettingsScreenAtTheNarrowestPanelInEveryLanguage)
{
    const int narrowestPanel = 320; // the panel's minimum width
    host.trusted = false;
    host.liveShortcut = {96, CarbonModifier::command | CarbonModifier::option | CarbonModifier::shift};
    for (const AppLanguage language : {AppLanguage::en, AppLanguage::ptBR, AppLanguage::es}) {
        LanguageManager::shared().setCurrentLanguage(language);
        for (const ThemeMode theme : allThemeModes) {
            ThemeManager::shared().setCurrentTheme(theme);
            SettingsViewModel model(host);
            SettingsContentView screen(model);
            screen.resize(narrowestPanel, 1500);
            save(screen, QStringLiteral("settings-narrow-%1-%2").arg(rawValue(language), rawValue(theme)));
        }
    }
    ThemeManager::shared().setCurrentTheme(ThemeMode::light);
    LanguageManager::shared().setCurrentLanguage(AppLanguage::system);
}

TEST_F(SettingsScreenshots, OnboardingPages)
{
    host.liveShortcut = {11, CarbonModifier::command | CarbonModifier::shift};
    std::unique_ptr<OnboardingWindowController> window = OnboardingWindowController::make(host, [] {});
    for (int step = 0; step < OnboardingView::totalSteps; ++step) {
        window->view()->setStep(step);
        save(*window, QStringLiteral("onboarding-%1").arg(step));
    }
}

} // namespace
