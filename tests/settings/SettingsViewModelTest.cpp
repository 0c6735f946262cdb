#include "settings/SettingsViewModel.h"

#include "FakeSettingsHost.h"
#include "support/IsolatedSettings.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace korvalt;
using Mode = AutoCleanMode;

namespace {

constexpr Shortcut ctrlAltV {9, CarbonModifier::command | CarbonModifier::option};
constexpr Shortcut ctrlShiftB {11, CarbonModifier::command | CarbonModifier::shift};
constexpr Shortcut ctrlAltK {40, CarbonModifier::command | CarbonModifier::option};
constexpr Shortcut ctrlY {16, CarbonModifier::command};

class SettingsViewModelTest : public ::testing::Test {
protected:
    // The screen is shown: the model reloads and applies from here on.
    SettingsViewModel &shown()
    {
        model.screenAppeared();
        host.calls.clear();
        return model;
    }

    int passes() const { return int(host.callsOf(QStringLiteral("updateShortcut")).size()); }

    test::IsolatedSettings isolated;
    test::FakeSettingsHost host;
    SettingsViewModel model {host};
};

TEST_F(SettingsViewModelTest, ConstructionCopiesTheLiveValues)
{
    host.liveShortcut = ctrlShiftB;
    host.liveGlobalCut = false;
    host.liveAutoClean.modes = {Mode::daily};
    SettingsViewModel fresh(host);
    EXPECT_EQ(fresh.shortcut(), ctrlShiftB);
    EXPECT_EQ(fresh.cutShortcut(), host.liveCutShortcut);
    EXPECT_FALSE(fresh.globalCutEnabled());
    EXPECT_EQ(fresh.autoCleanSettings().modes, std::set<Mode> {Mode::daily});
}

TEST_F(SettingsViewModelTest, EachChangeOfAWatchedValueRunsExactlyOnePassInOrder)
{
    SettingsViewModel &m = shown();
    m.setCutShortcut(ctrlY);
    EXPECT_EQ(host.calls,
        (QStringList {
            "updateShortcut Ctrl+Alt+V", "setAutoCleanSettings", "updateCutShortcut Ctrl+Y", "setGlobalCutEnabled 1"}));

    const struct {
        const char *name;
        std::function<void()> change;
    } changes[] = {
        {"shortcut", [&] { m.setShortcut(ctrlShiftB); }},
        {"cut flag", [&] { m.setGlobalCutEnabled(false); }},
        {"a mode", [&] { m.setAutoCleanMode(Mode::weekly, true); }},
        {"confirmation",
            [&] {
                AutoCleanSettings settings = m.autoCleanSettings();
                settings.confirm = true;
                m.setAutoCleanSettings(settings);
            }},
    };
    for (const auto &change : changes) {
        host.calls.clear();
        change.change();
        EXPECT_EQ(passes(), 1) << change.name;
    }
    EXPECT_EQ(host.liveShortcut, ctrlShiftB);
    EXPECT_FALSE(host.liveGlobalCut);
    EXPECT_EQ(host.liveAutoClean.modes, std::set<Mode> {Mode::weekly});
    EXPECT_TRUE(host.liveAutoClean.confirm);
}

TEST_F(SettingsViewModelTest, EqualValuesAndUnwatchedDatesRunNoPass)
{
    SettingsViewModel &m = shown();
    m.setShortcut(m.shortcut()); // a restore-default press while the default is staged
    m.setGlobalCutEnabled(m.globalCutEnabled());
    m.setAutoCleanMode(Mode::daily, false);
    AutoCleanSettings settings = m.autoCleanSettings();
    settings.lastRunAt = QDateTime::currentDateTimeUtc();
    m.setAutoCleanSettings(settings);
    EXPECT_EQ(passes(), 0);
}

TEST_F(SettingsViewModelTest, NothingIsAppliedWhileTheScreenIsNotShown)
{
    model.setShortcut(ctrlShiftB);
    EXPECT_TRUE(host.calls.isEmpty());
    shown();
    model.screenDisappeared();
    model.setShortcut(ctrlAltK);
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(SettingsViewModelTest, ARefusedShortcutRollsEveryStagedValueBackAndAlertsOnce)
{
    SettingsViewModel &m = shown();
    host.refused = {QStringLiteral("Ctrl+Shift+B")};
    QSignalSpy rejected(&m, &SettingsViewModel::shortcutRejected);
    m.setShortcut(ctrlShiftB);

    EXPECT_EQ(rejected.count(), 1);
    EXPECT_EQ(m.shortcut(), ctrlAltV);
    EXPECT_EQ(host.liveShortcut, ctrlAltV);
    // The roll-back is one more change: one more pass registers the live shortcut again.
    EXPECT_EQ(host.callsOf(QStringLiteral("updateShortcut")),
        (QStringList {"updateShortcut Ctrl+Shift+B", "updateShortcut Ctrl+Alt+V"}));
    isolated.reopenAsNextLaunch();
    EXPECT_FALSE(QSettings().contains(QStringLiteral("settings.globalShortcut")));
}

TEST_F(SettingsViewModelTest, AModeTurnedOnWhileTheHotKeyIsRefusedTurnsItselfOff)
{
    SettingsViewModel &m = shown();
    host.refused = {QStringLiteral("Ctrl+Alt+V")};
    QSignalSpy rejected(&m, &SettingsViewModel::shortcutRejected);
    m.setAutoCleanMode(Mode::daily, true);

    EXPECT_EQ(host.calls.first(), QStringLiteral("updateShortcut Ctrl+Alt+V")) << "registered before saving";
    EXPECT_TRUE(host.callsOf(QStringLiteral("setAutoCleanSettings")).isEmpty());
    EXPECT_TRUE(m.autoCleanSettings().modes.empty());
    EXPECT_TRUE(host.liveAutoClean.modes.empty());
    // The second pass fails too, and its reload changes nothing: no third pass.
    EXPECT_EQ(passes(), 2);
    EXPECT_EQ(rejected.count(), 2);
}

TEST_F(SettingsViewModelTest, ADueCleanStampedDuringThePassIsCopiedBackWithoutAnotherPass)
{
    SettingsViewModel &m = shown();
    m.setAutoCleanMode(Mode::daily, true);

    EXPECT_EQ(passes(), 1);
    ASSERT_TRUE(host.liveAutoClean.lastDailyRunAt.has_value()) << "the restarted check ran the due pass";
    EXPECT_EQ(m.autoCleanSettings(), host.liveAutoClean);
    EXPECT_TRUE(host.scheduler.isChecking());
    isolated.reopenAsNextLaunch();
    EXPECT_EQ(AutoCleanSettings::load(), host.liveAutoClean) << "saved";
}

TEST_F(SettingsViewModelTest, RunDatesStampedWhileTheScreenIsShownAreFollowedAndNeverSavedBackOld)
{
    const QDateTime yesterday = host.clock.now().addDays(-1);
    host.liveAutoClean = {{Mode::daily}, false, yesterday, yesterday, std::nullopt};
    SettingsViewModel &m = shown();
    // The hourly check ran the due clean while the screen stayed open.
    host.liveAutoClean.lastRunAt = host.liveAutoClean.lastDailyRunAt = host.clock.now();
    const AutoCleanSettings stamped = host.liveAutoClean;
    m.hostAutoCleanSettingsChanged();
    EXPECT_EQ(m.autoCleanSettings(), stamped);
    EXPECT_EQ(passes(), 0);

    // Even unfollowed, a staged copy with the old dates never reaches the host, where it would make
    // the daily clean due again at once.
    m.setAutoCleanSettings({{Mode::daily}, false, yesterday, yesterday, std::nullopt});
    host.store.add(ClipboardItem::makeText(QStringLiteral("copied after the clean")));
    host.calls.clear();
    AutoCleanSettings confirmed = m.autoCleanSettings();
    confirmed.confirm = true;
    m.setAutoCleanSettings(confirmed);
    EXPECT_EQ(passes(), 1);
    EXPECT_EQ(host.liveAutoClean.lastDailyRunAt, stamped.lastDailyRunAt);
    EXPECT_EQ(host.store.items().size(), 1) << "no second clean on the same day";
    EXPECT_TRUE(host.liveAutoClean.confirm);
    EXPECT_EQ(m.autoCleanSettings(), host.liveAutoClean);
    isolated.reopenAsNextLaunch();
    EXPECT_EQ(AutoCleanSettings::load().lastDailyRunAt, stamped.lastDailyRunAt);
}

TEST_F(SettingsViewModelTest, AppearingAgainShowsValuesChangedWhileHidden)
{
    shown();
    model.screenDisappeared();
    host.liveGlobalCut = false; // turned off after a tap failure
    host.liveShortcut = ctrlAltK;
    model.screenAppeared();
    EXPECT_FALSE(model.globalCutEnabled());
    EXPECT_EQ(model.shortcut(), ctrlAltK);
}

} // namespace
