#include "app/AppDelegate.h"
#include "app/FloatingPanel.h"
#include "app/StatusBarController.h"
#include "core/NotificationCenter.h"
#include "history/EncryptionManager.h"
#include "history/LockCoordinator.h"
#include "history/Store.h"
#include "integration/PasteboardWatcher.h"
#include "platform/fake/FakeAccessibilityTrust.h"
#include "platform/fake/FakeCloudContainer.h"
#include "platform/fake/FakeDesktopSettings.h"
#include "platform/fake/FakeHotKeyRegistrar.h"
#include "platform/fake/FakeKeyEventTap.h"
#include "platform/fake/FakeKeyboardSynthesizer.h"
#include "platform/fake/FakeKeychain.h"
#include "platform/fake/FakeOwnerAuthenticator.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeWorkspace.h"
#include "settings/OnboardingWindowController.h"
#include "settings/SettingsViewModel.h"
#include "theme/LanguageManager.h"

#include "support/EventLoop.h"
#include "support/FreshProcessHistory.h"
#include "support/IsolatedSettings.h"
#include "support/LogCapture.h"
#include "support/ManualScheduler.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace korvalt;

namespace {

const platform::RunningApplication editor {QStringLiteral("org.example.Editor"), 4242, 77};

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override { EncryptionManager::shared().setKeychain(&keychain); }

    void TearDown() override
    {
        delegate.reset();
        test::drainMainQueue();
        // A window that ended itself was handed to deleteLater outside any event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EncryptionManager::shared().setKeychain(nullptr);
    }

    AppDelegate &make()
    {
        AppEnvironment environment {
            .pasteboard = pasteboard,
            .workspace = workspace,
            .keyboard = keyboard,
            .trust = trust,
            .hotKeys = hotKeys,
            .keyEventTaps = taps,
            .ownerAuthenticator = &owner,
            .desktopSettings = &desktopSettings,
            .cloudContainer = &cloud,
            .scheduler = scheduler,
            .historyPath = historyPath(),
            .arguments = arguments,
            .environmentNames = environmentNames,
            .runWarningAlert =
                [this](const AppEnvironment::WarningAlert &alert) {
                    alerts.push_back(alert);
                    return alertChoosesFirstButton;
                },
            .runConfirmationAlert =
                [this](const AppEnvironment::WarningAlert &alert) {
                    confirmations.push_back(alert);
                    return confirmationChoosesSecondButton;
                },
        };
        delegate = std::make_unique<AppDelegate>(std::move(environment));
        return *delegate;
    }

    AppDelegate &launched()
    {
        make().applicationDidFinishLaunching();
        return *delegate;
    }

    QString historyPath() const { return folder.filePath(QStringLiteral("history.json")); }

    // The hot key arrives on the main queue, as the registrar's handler hands it on.
    bool pressHotKey(const Shortcut &shortcut)
    {
        const bool registered = hotKeys.press(shortcut.keyCode, eventFlags(shortcut.modifiers));
        test::drainMainQueue();
        return registered;
    }

    void postTapFailure(const QString &name)
    {
        NotificationCenter::defaultCenter().post(name);
        test::drainMainQueue();
    }

    static void finishFade(AppDelegate &delegate)
    {
        QPropertyAnimation *fade = delegate.statusBar()->panel()->fadeAnimation();
        fade->setCurrentTime(fade->duration());
    }

    test::IsolatedSettings settings;
    QTemporaryDir folder;
    platform::FakeKeychain keychain;
    platform::FakePasteboard pasteboard;
    platform::FakeWorkspace workspace;
    platform::FakeKeyboardSynthesizer keyboard;
    platform::FakeAccessibilityTrust trust;
    platform::FakeHotKeyRegistrar hotKeys;
    platform::FakeKeyEventTapFactory taps;
    platform::FakeOwnerAuthenticator owner;
    platform::FakeDesktopSettings desktopSettings;
    platform::FakeCloudContainer cloud;
    test::ManualScheduler scheduler;
    QStringList arguments;
    QStringList environmentNames;
    std::vector<AppEnvironment::WarningAlert> alerts;
    bool alertChoosesFirstButton = false;
    std::vector<AppEnvironment::WarningAlert> confirmations;
    bool confirmationChoosesSecondButton = false;
    std::unique_ptr<AppDelegate> delegate;
};

// --- settings read by the initialiser ---------------------------------------------------------

struct StoredShortcutCase {
    const char *name;
    QVariant stored; // invalid: absent
    bool expectDefault;

    friend void PrintTo(const StoredShortcutCase &c, std::ostream *out) { *out << c.name; }
};

class StoredShortcutTest : public AppDelegateTest, public ::testing::WithParamInterface<StoredShortcutCase> { };

TEST_P(StoredShortcutTest, ReadsTheStoredShortcutOrFallsBackToTheDefault)
{
    const StoredShortcutCase &c = GetParam();
    if (c.stored.isValid()) {
        QSettings().setValue(AppDelegate::globalShortcutKey, c.stored);
        QSettings().setValue(AppDelegate::cutShortcutKey, c.stored);
    }
    settings.reopenAsNextLaunch();
    const test::LogCapture log(KORVALT_APP_ID ".Defaults");
    AppDelegate &app = launched();
    const Shortcut stored {40, CarbonModifier::control | CarbonModifier::shift};
    EXPECT_EQ(app.shortcut(), c.expectDefault ? AppDelegate::defaultShortcut : stored);
    EXPECT_EQ(app.cutShortcut(), c.expectDefault ? AppDelegate::defaultCutShortcut : stored);
    EXPECT_TRUE(pressHotKey(app.shortcut()));
    // One line for each unreadable value, naming its key and the default.
    EXPECT_EQ(log.lines().size(), c.expectDefault && c.stored.isValid() ? 2 : 0);
    if (c.expectDefault && c.stored.isValid()) {
        EXPECT_TRUE(log.lines().at(0).message.contains(AppDelegate::globalShortcutKey));
        EXPECT_TRUE(log.lines().at(0).message.contains(AppDelegate::defaultShortcut.desktopDisplayString()));
    }

    // The settings screen hands every value back at each change; the stored ones stay as they were
    // until the user records others.
    app.updateShortcut(app.shortcut());
    app.updateCutShortcut(app.cutShortcut());
    settings.reopenAsNextLaunch();
    EXPECT_EQ(QSettings().value(AppDelegate::globalShortcutKey), c.stored);
    EXPECT_EQ(QSettings().value(AppDelegate::cutShortcutKey), c.stored);
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, StoredShortcutTest,
    ::testing::Values(StoredShortcutCase {"absent", QVariant(), true},
        StoredShortcutCase {"valid", QByteArray(R"({"keyCode":40,"modifiers":4608})"), false},
        StoredShortcutCase {"corruptJson", QByteArray(R"({"keyCode":40,"modif)"), true},
        StoredShortcutCase {"notAnObject", QByteArray("[40, 4608]"), true},
        StoredShortcutCase {"negativeKeyCode", QByteArray(R"({"keyCode":-1,"modifiers":256})"), true},
        StoredShortcutCase {"textNotData", QStringLiteral("Ctrl+Alt+V"), true},
        // A bare key, or one with Shift alone, would be taken from every application.
        StoredShortcutCase {"noModifier", QByteArray(R"({"keyCode":9,"modifiers":0})"), true},
        StoredShortcutCase {"shiftAlone", QByteArray(R"({"keyCode":9,"modifiers":512})"), true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppDelegateTest, DefaultShortcutsAreControlAltVAndControlX)
{
    // Command+Option+V and Command+X in the stored masks; the X11 layer maps Command to Control.
    EXPECT_EQ(AppDelegate::defaultShortcut, (Shortcut {9, 2304}));
    EXPECT_EQ(AppDelegate::defaultCutShortcut, (Shortcut {7, 256}));
}

struct StoredCutFlagCase {
    const char *name;
    QVariant stored;
    bool expected;

    friend void PrintTo(const StoredCutFlagCase &c, std::ostream *out) { *out << c.name; }
};

class StoredCutFlagTest : public AppDelegateTest, public ::testing::WithParamInterface<StoredCutFlagCase> { };

TEST_P(StoredCutFlagTest, OnlyABooleanTurnsTheCutFeatureOff)
{
    const StoredCutFlagCase &c = GetParam();
    if (c.stored.isValid())
        QSettings().setValue(AppDelegate::globalCutEnabledKey, c.stored);
    EXPECT_EQ(make().globalCutEnabled(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(CutFlag, StoredCutFlagTest,
    ::testing::Values(StoredCutFlagCase {"absent", QVariant(), true}, StoredCutFlagCase {"false", false, false},
        StoredCutFlagCase {"true", true, true}, StoredCutFlagCase {"zero", 0, true},
        StoredCutFlagCase {"text", QStringLiteral("off"), true}, StoredCutFlagCase {"data", QByteArray("false"), true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppDelegateTest, ShortcutsAndCutFlagSurviveTheNextLaunch)
{
    const Shortcut panel {40, CarbonModifier::control | CarbonModifier::shift};
    const Shortcut cut {7, CarbonModifier::command | CarbonModifier::option};
    for (const bool cutEnabled : {false, true}) {
        AppDelegate &app = launched();
        ASSERT_TRUE(app.updateShortcut(panel));
        app.updateCutShortcut(cut);
        app.setGlobalCutEnabled(cutEnabled);
        delegate.reset();
        settings.reopenAsNextLaunch();

        AppDelegate &next = make();
        EXPECT_EQ(next.shortcut(), panel);
        EXPECT_EQ(next.cutShortcut(), cut);
        EXPECT_EQ(next.globalCutEnabled(), cutEnabled);
        delegate.reset();
    }
}

TEST_F(AppDelegateTest, FlagsOfTheWrongTypeGiveTheirDefaultsWithALineEachAndStayStored)
{
    QSettings().setValue(AppDelegate::globalCutEnabledKey, QStringLiteral("maybe"));
    QSettings().setValue(AppDelegate::onboardingCompletedKey, 7);
    settings.reopenAsNextLaunch();
    const test::LogCapture log(KORVALT_APP_ID ".Defaults");

    AppDelegate &app = launched();
    EXPECT_TRUE(app.globalCutEnabled());
    EXPECT_TRUE(app.hotkeyCoordinator().cutInterceptor()->isRunning());
    scheduler.advance(0.4);
    EXPECT_NE(app.onboardingWindow(), nullptr);
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_TRUE(log.lines().at(0).message.contains(AppDelegate::globalCutEnabledKey));
    EXPECT_TRUE(log.lines().at(0).message.contains(QStringLiteral("default true")));
    EXPECT_TRUE(log.lines().at(1).message.contains(AppDelegate::onboardingCompletedKey));
    EXPECT_TRUE(log.lines().at(1).message.contains(QStringLiteral("default false")));

    // An apply pass of the settings screen hands the flag back unchanged: it stays as stored.
    app.setGlobalCutEnabled(true);
    delegate.reset();
    settings.reopenAsNextLaunch();
    EXPECT_EQ(QSettings().value(AppDelegate::globalCutEnabledKey), QStringLiteral("maybe"));
}

// --- launch -------------------------------------------------------------------------------------

// The settings screen's permission check: the answer is whether the display offers XTEST, and only
// the asking variant explains a missing one.
TEST_F(AppDelegateTest, ThePermissionCheckExplainsAMissingXTestOnlyWhenAskedTo)
{
    AppDelegate &app = make();
    struct Case {
        bool offered;
        bool prompt;
        int explanations;
    };
    for (const Case &c : {Case {true, true, 0}, Case {true, false, 0}, Case {false, false, 0}, Case {false, true, 1}}) {
        SCOPED_TRACE(testing::Message() << "offered " << c.offered << ", prompt " << c.prompt);
        trust.offersXTest = c.offered;
        trust.explanations = 0;
        EXPECT_EQ(app.isAccessibilityTrusted(c.prompt), c.offered);
        EXPECT_EQ(trust.explanations, c.explanations);
    }
}

TEST_F(AppDelegateTest, LaunchStartsCaptureTrayHotKeyCutTapAndOnboarding)
{
    AppDelegate &app = launched();

    ASSERT_NE(app.watcher(), nullptr);
    EXPECT_EQ(PasteboardWatcher::current(), app.watcher());
    EXPECT_NE(app.watcher()->timer(), nullptr);
    EXPECT_NE(app.statusBar(), nullptr);
    ASSERT_EQ(hotKeys.registrations().size(), 1u);
    EXPECT_EQ(hotKeys.registrations()[0].keyCode, 9u);
    EXPECT_EQ(carbonModifiers(hotKeys.registrations()[0].modifierFlags), 2304u);
    ASSERT_NE(app.hotkeyCoordinator().cutInterceptor(), nullptr);
    EXPECT_TRUE(app.hotkeyCoordinator().cutInterceptor()->isRunning());
    EXPECT_EQ(app.hotkeyCoordinator().cutInterceptor()->shortcut(), AppDelegate::defaultCutShortcut);

    // The onboarding window follows 0.4 s later.
    scheduler.advance(0.39);
    EXPECT_EQ(app.onboardingWindow(), nullptr);
    scheduler.advance(0.01);
    ASSERT_NE(app.onboardingWindow(), nullptr);
    EXPECT_TRUE(app.onboardingWindow()->isVisible());
}

TEST_F(AppDelegateTest, LaunchCapturesWhatIsCopiedAfterIt)
{
    launched();
    pasteboard.putContent({.types = {platform::PasteboardType::string}, .string = QStringLiteral("copied later")});
    scheduler.advance(0.25);
    ASSERT_EQ(delegate->store().items().size(), 1);
    EXPECT_EQ(delegate->store().items()[0].text(), QStringLiteral("copied later"));
}

TEST_F(AppDelegateTest, LaunchWithTheCutFeatureOffStartsNoTap)
{
    QSettings().setValue(AppDelegate::globalCutEnabledKey, false);
    AppDelegate &app = launched();
    ASSERT_NE(app.hotkeyCoordinator().cutInterceptor(), nullptr);
    EXPECT_FALSE(app.hotkeyCoordinator().cutInterceptor()->isRunning());
    EXPECT_EQ(taps.activeTapCount(), 0u);
}

TEST_F(AppDelegateTest, HotKeyThatCannotBeRegisteredLeavesTheRestOfLaunchRunning)
{
    hotKeys.takeByOtherClient(9, eventFlags(2304));
    AppDelegate &app = launched();
    EXPECT_TRUE(hotKeys.registrations().empty());
    EXPECT_NE(app.statusBar(), nullptr);
    EXPECT_TRUE(app.hotkeyCoordinator().cutInterceptor()->isRunning());
    EXPECT_EQ(app.shortcut(), AppDelegate::defaultShortcut);
}

TEST_F(AppDelegateTest, CompletedOnboardingIsNotShownAgain)
{
    QSettings().setValue(AppDelegate::onboardingCompletedKey, true);
    AppDelegate &app = launched();
    scheduler.advance(5);
    EXPECT_EQ(app.onboardingWindow(), nullptr);
}

TEST_F(AppDelegateTest, GetStartedCompletesOnboardingAndDropsTheWindow)
{
    AppDelegate &app = launched();
    scheduler.advance(0.4);
    ASSERT_NE(app.onboardingWindow(), nullptr);
    auto *button = app.onboardingWindow()->findChild<QPushButton *>(QStringLiteral("getStarted"));
    ASSERT_NE(button, nullptr);
    button->click();
    test::drainMainQueue();
    EXPECT_EQ(app.onboardingWindow(), nullptr);

    delegate.reset();
    settings.reopenAsNextLaunch();
    AppDelegate &next = launched();
    scheduler.advance(5);
    EXPECT_EQ(next.onboardingWindow(), nullptr);
}

TEST_F(AppDelegateTest, TestEnvironmentStartsNothingAndStillSavesAtQuit)
{
    environmentNames = {QStringLiteral("HOME"), AppDelegate::testEnvironmentVariable};
    QSettings().setValue(QStringLiteral("settings.iCloudSyncEnabled"), true);
    AppDelegate &app = launched();

    EXPECT_EQ(app.watcher(), nullptr);
    EXPECT_EQ(app.statusBar(), nullptr);
    EXPECT_TRUE(hotKeys.registrations().empty());
    EXPECT_EQ(taps.activeTapCount(), 0u);
    EXPECT_EQ(scheduler.pendingTasks(), 0u); // no poll, no onboarding
    scheduler.advance(5);
    EXPECT_EQ(app.onboardingWindow(), nullptr);

    app.store().add(ClipboardItem::makeText(QStringLiteral("kept at quit")));
    app.applicationWillTerminate();
    Store reloaded(historyPath());
    ASSERT_EQ(reloaded.items().size(), 1);
    EXPECT_EQ(reloaded.items()[0].text(), QStringLiteral("kept at quit"));
    EXPECT_EQ(app.cloudSync().syncState(), CloudSyncCoordinator::SyncState::disabled());
    EXPECT_EQ(cloud.accountRequests, 0);
}

TEST_F(AppDelegateTest, LaunchStartsCloudSyncWhenSwitchedOnAndTerminationStopsIt)
{
    QSettings().setValue(QStringLiteral("settings.iCloudSyncEnabled"), true);
    AppDelegate &app = launched();
    EXPECT_EQ(app.cloudSync().syncState(), CloudSyncCoordinator::SyncState::checking());
    scheduler.advance(0);
    cloud.answerPending();
    EXPECT_EQ(cloud.accountRequests, 1);
    EXPECT_EQ(app.cloudSync().syncState(), CloudSyncCoordinator::SyncState::idle());
    EXPECT_TRUE(app.cloudSync().isTimerRunning());

    app.applicationWillTerminate();
    EXPECT_EQ(app.cloudSync().syncState(), CloudSyncCoordinator::SyncState::disabled());
    EXPECT_FALSE(app.cloudSync().isTimerRunning());
    EXPECT_TRUE(app.cloudSync().syncEnabled()) << "quitting is not switching sync off";
}

struct ResetArgumentCase {
    const char *name;
    QStringList arguments;
    bool resets;

    friend void PrintTo(const ResetArgumentCase &c, std::ostream *out) { *out << c.name; }
};

class ResetOnboardingTest : public AppDelegateTest, public ::testing::WithParamInterface<ResetArgumentCase> { };

TEST_P(ResetOnboardingTest, OnlyTheWholeArgumentForgetsCompletedOnboarding)
{
    const ResetArgumentCase &c = GetParam();
    QSettings().setValue(AppDelegate::onboardingCompletedKey, true);
    arguments = QStringList {QStringLiteral("korvalt")} + c.arguments;
    // Forgetting comes first, so it happens even where launch stops for the test environment.
    environmentNames = {AppDelegate::testEnvironmentVariable};
    launched();
    EXPECT_EQ(!QSettings().contains(AppDelegate::onboardingCompletedKey), c.resets);
}

INSTANTIATE_TEST_SUITE_P(Arguments, ResetOnboardingTest,
    ::testing::Values(ResetArgumentCase {"exact", {QStringLiteral("-resetOnboarding")}, true},
        ResetArgumentCase {"amongOthers", {QStringLiteral("-v"), QStringLiteral("-resetOnboarding")}, true},
        ResetArgumentCase {"none", {}, false},
        ResetArgumentCase {"longer", {QStringLiteral("-resetOnboardingNow")}, false},
        ResetArgumentCase {"doubleDash", {QStringLiteral("--resetOnboarding")}, false},
        ResetArgumentCase {"otherCase", {QStringLiteral("-resetonboarding")}, false},
        ResetArgumentCase {"withValue", {QStringLiteral("-resetOnboarding=1")}, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppDelegateTest, ResetOnboardingShowsTheWindowAgain)
{
    QSettings().setValue(AppDelegate::onboardingCompletedKey, true);
    arguments = {QStringLiteral("korvalt"), AppDelegate::resetOnboardingArgument};
    AppDelegate &app = launched();
    scheduler.advance(0.4);
    EXPECT_NE(app.onboardingWindow(), nullptr);
}

// --- termination ----------------------------------------------------------------------------------

TEST_F(AppDelegateTest, TerminationStopsThePollAndWritesTheLastChange)
{
    AppDelegate &app = launched();
    app.store().add(ClipboardItem::makeText(QStringLiteral("last change")));
    app.applicationWillTerminate();

    pasteboard.putContent({.types = {platform::PasteboardType::string}, .string = QStringLiteral("after quit")});
    scheduler.advance(1);
    EXPECT_EQ(app.store().items().size(), 1);

    Store reloaded(historyPath());
    ASSERT_EQ(reloaded.items().size(), 1);
    EXPECT_EQ(reloaded.items()[0].text(), QStringLiteral("last change"));
}

// --- panel, hot key and paste ---------------------------------------------------------------------

TEST_F(AppDelegateTest, HotKeyTogglesThePanelAndRemembersTheFrontmostApplication)
{
    workspace.frontmost = editor;
    AppDelegate &app = launched();

    ASSERT_TRUE(pressHotKey(app.shortcut()));
    EXPECT_TRUE(app.statusBar()->isPanelVisible());
    EXPECT_EQ(app.previousApp(), editor);
    EXPECT_TRUE(workspace.activations.isEmpty()); // the panel keeps the focus on X11

    finishFade(app);
    ASSERT_TRUE(pressHotKey(app.shortcut()));
    finishFade(app);
    test::drainMainQueue();
    EXPECT_FALSE(app.statusBar()->isPanelVisible());
    EXPECT_EQ(app.previousApp(), editor); // only a paste consumes it
}

TEST_F(AppDelegateTest, PasteHidesThePanelAtOnceAndPastesIntoTheRememberedApplication)
{
    workspace.frontmost = editor;
    AppDelegate &app = launched();
    ASSERT_TRUE(pressHotKey(app.shortcut()));
    workspace.frontmost
        = platform::RunningApplication {QStringLiteral("korvalt"), QCoreApplication::applicationPid(), 5};

    const ClipboardItem item = ClipboardItem::makeText(QStringLiteral("pasted text"));
    app.paste(item);
    EXPECT_FALSE(app.statusBar()->isPanelVisible());
    EXPECT_EQ(app.previousApp(), std::nullopt);

    scheduler.advance(0.04);
    EXPECT_TRUE(workspace.activations.isEmpty());
    scheduler.advance(0.01);
    EXPECT_EQ(pasteboard.content().string, QStringLiteral("pasted text"));
    ASSERT_EQ(workspace.activations.size(), 1);
    EXPECT_EQ(workspace.activations[0], editor);
    scheduler.advance(0.1);
    ASSERT_EQ(keyboard.keystrokes.size(), 1);
    EXPECT_EQ(keyboard.keystrokes[0].keyCode, 9);
}

TEST_F(AppDelegateTest, PasteFromATrayOpenedPanelIgnoresThisApplicationAsTarget)
{
    AppDelegate &app = launched();
    app.statusBar()->toggleFromStatusItem();
    // The panel holds the focus: the frontmost application is this process.
    workspace.frontmost
        = platform::RunningApplication {QStringLiteral("korvalt"), QCoreApplication::applicationPid(), 5};

    app.paste(ClipboardItem::makeText(QStringLiteral("no target")));
    scheduler.advance(0.05);
    EXPECT_TRUE(workspace.activations.isEmpty());
    scheduler.advance(0.12);
    EXPECT_EQ(keyboard.keystrokes.size(), 1);
}

TEST_F(AppDelegateTest, PasteFromATrayOpenedPanelTargetsTheFrontmostOtherApplication)
{
    AppDelegate &app = launched();
    app.statusBar()->toggleFromStatusItem();
    workspace.frontmost = editor;
    app.paste(ClipboardItem::makeText(QStringLiteral("into the editor")));
    scheduler.advance(0.05);
    ASSERT_EQ(workspace.activations.size(), 1);
    EXPECT_EQ(workspace.activations[0], editor);
}

TEST_F(AppDelegateTest, EachOpeningRemembersTheTargetAnew)
{
    const platform::RunningApplication mail {QStringLiteral("org.example.Mail"), 5151, 88};
    const platform::RunningApplication thisApp {QStringLiteral("korvalt"), QCoreApplication::applicationPid(), 5};
    workspace.frontmost = editor;
    AppDelegate &app = launched();
    ASSERT_TRUE(pressHotKey(app.shortcut()));
    app.statusBar()->hidePanelImmediately(); // closed without a paste (Escape, focus elsewhere)

    workspace.frontmost = mail; // the user moved on, then opened the panel from the tray
    app.statusBar()->toggleFromStatusItem();
    EXPECT_EQ(app.previousApp(), mail);
    workspace.frontmost = thisApp; // the panel holds the focus

    app.paste(ClipboardItem::makeText(QStringLiteral("into the mail")));
    scheduler.advance(0.05);
    ASSERT_EQ(workspace.activations.size(), 1);
    EXPECT_EQ(workspace.activations[0], mail);
}

TEST_F(AppDelegateTest, TogglePanelBeforeLaunchDoesNothing)
{
    AppDelegate &app = make();
    app.togglePanel();
    EXPECT_EQ(app.statusBar(), nullptr);
    EXPECT_EQ(app.previousApp(), std::nullopt);
}

TEST_F(AppDelegateTest, ALaterStartShowsThePanelAndLeavesAShownOneShown)
{
    workspace.frontmost = editor;
    AppDelegate &app = make();
    app.showPanel(); // before launch there is no panel to show
    EXPECT_EQ(app.statusBar(), nullptr);

    app.applicationDidFinishLaunching();
    app.showPanel();
    EXPECT_TRUE(app.statusBar()->isPanelVisible());
    EXPECT_EQ(app.previousApp(), editor);
    finishFade(app);
    app.showPanel();
    finishFade(app);
    test::drainMainQueue();
    EXPECT_TRUE(app.statusBar()->isPanelVisible());
}

// --- shortcut changes ---------------------------------------------------------------------------

TEST_F(AppDelegateTest, UpdateShortcutRegistersAndStoresTheNewCombination)
{
    AppDelegate &app = launched();
    const Shortcut next {40, CarbonModifier::control | CarbonModifier::shift};
    ASSERT_TRUE(app.updateShortcut(next));
    EXPECT_EQ(app.shortcut(), next);
    EXPECT_EQ(AppDelegate::loadShortcut(AppDelegate::globalShortcutKey, AppDelegate::defaultShortcut), next);
    EXPECT_FALSE(pressHotKey(AppDelegate::defaultShortcut));
    EXPECT_TRUE(pressHotKey(next));
    EXPECT_TRUE(app.statusBar()->isPanelVisible());
}

TEST_F(AppDelegateTest, RefusedShortcutRollsBackToTheOldHotKey)
{
    AppDelegate &app = launched();
    const Shortcut taken {40, CarbonModifier::control};
    hotKeys.takeByOtherClient(taken.keyCode, eventFlags(taken.modifiers));

    EXPECT_FALSE(app.updateShortcut(taken));
    EXPECT_EQ(app.shortcut(), AppDelegate::defaultShortcut);
    EXPECT_FALSE(QSettings().contains(AppDelegate::globalShortcutKey));
    // The old combination opens the panel again.
    EXPECT_TRUE(pressHotKey(AppDelegate::defaultShortcut));
    EXPECT_TRUE(app.statusBar()->isPanelVisible());
}

TEST_F(AppDelegateTest, CutShortcutAndFlagReachTheInterceptorAndTheSettings)
{
    AppDelegate &app = launched();
    const Shortcut cut {7, CarbonModifier::command | CarbonModifier::shift};
    app.updateCutShortcut(cut);
    EXPECT_EQ(AppDelegate::loadShortcut(AppDelegate::cutShortcutKey, AppDelegate::defaultCutShortcut), cut);
    EXPECT_EQ(app.hotkeyCoordinator().cutInterceptor()->shortcut(), cut);

    app.setGlobalCutEnabled(false);
    EXPECT_FALSE(app.hotkeyCoordinator().cutInterceptor()->isRunning());
    EXPECT_FALSE(QSettings().value(AppDelegate::globalCutEnabledKey).toBool());
    app.setGlobalCutEnabled(true);
    EXPECT_TRUE(app.hotkeyCoordinator().cutInterceptor()->isRunning());
}

// --- Input Monitoring alert -------------------------------------------------------------------

TEST_F(AppDelegateTest, TapFailureTurnsTheCutFeatureOffAndExplainsOnce)
{
    AppDelegate &app = launched();
    postTapFailure(Notifications::cgEventTapRevoked);
    postTapFailure(Notifications::cgEventTapCreationFailed);

    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, localized(QStringLiteral("permission.inputMonitoring.title")));
    EXPECT_EQ(alerts[0].informativeText, localized(QStringLiteral("permission.inputMonitoring.message")));
    EXPECT_EQ(alerts[0].firstButton, localized(QStringLiteral("permission.openSettings")));
    EXPECT_EQ(alerts[0].secondButton, localized(QStringLiteral("ok")));
    EXPECT_FALSE(app.globalCutEnabled());
    EXPECT_FALSE(app.hotkeyCoordinator().cutInterceptor()->isRunning());
    EXPECT_EQ(desktopSettings.keyboardSettingsOpened, 0);

    // Off across launches, too.
    delegate.reset();
    EXPECT_FALSE(make().globalCutEnabled());
}

TEST_F(AppDelegateTest, AnAlertBelongsToThePanelWhileItIsUp)
{
    AppDelegate &app = launched();
    postTapFailure(Notifications::cgEventTapRevoked);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].window, nullptr) << "with the panel hidden the alert stands on its own";

    scheduler.advance(AppDelegate::permissionAlertGuard);
    app.statusBar()->showPanel();
    postTapFailure(Notifications::cgEventTapRevoked);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].window, app.statusBar()->panel());
}

TEST_F(AppDelegateTest, AlertGuardLastsTwoSecondsAfterTheAlertCloses)
{
    AppDelegate &app = launched();
    postTapFailure(Notifications::cgEventTapRevoked);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(app.permissionAlertShown());

    scheduler.advance(1.99);
    postTapFailure(Notifications::cgEventTapRevoked);
    EXPECT_EQ(alerts.size(), 1u);

    scheduler.advance(0.01);
    EXPECT_FALSE(app.permissionAlertShown());
    postTapFailure(Notifications::cgEventTapRevoked);
    EXPECT_EQ(alerts.size(), 2u);
}

TEST_F(AppDelegateTest, SettingsButtonOpensTheDesktopKeyboardSettings)
{
    alertChoosesFirstButton = true;
    launched();
    postTapFailure(Notifications::cgEventTapCreationFailed);
    EXPECT_EQ(desktopSettings.keyboardSettingsOpened, 1);
}

TEST_F(AppDelegateTest, AlertWithoutDesktopKeyboardSettingsHasNoSettingsButton)
{
    desktopSettings.keyboardSettings = false;
    alertChoosesFirstButton = true;
    launched();
    postTapFailure(Notifications::cgEventTapRevoked);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].firstButton, std::nullopt);
    EXPECT_EQ(alerts[0].secondButton, localized(QStringLiteral("ok")));
}

TEST_F(AppDelegateTest, TapsThatCannotSwallowStartNoListenerAndRaiseNoAlert)
{
    taps.swallowing = false; // X11
    taps.failCreation = true; // a listener would fail without the input extension, too
    AppDelegate &app = launched();
    app.setGlobalCutEnabled(false);
    app.setGlobalCutEnabled(true);
    test::drainMainQueue();

    EXPECT_TRUE(taps.taps().empty());
    EXPECT_FALSE(app.hotkeyCoordinator().cutInterceptor()->isRunning());
    EXPECT_TRUE(alerts.empty());
    // The settings screen and onboarding offer no cut shortcut here.
    EXPECT_FALSE(app.canHoldBackKeys());
    // The flag keeps working as stored.
    EXPECT_TRUE(app.globalCutEnabled());
    settings.reopenAsNextLaunch();
    delegate.reset();
    EXPECT_TRUE(make().globalCutEnabled());
}

TEST_F(AppDelegateTest, TapFailuresBeforeLaunchAreNotObserved)
{
    make();
    postTapFailure(Notifications::cgEventTapRevoked);
    EXPECT_TRUE(alerts.empty());
}

// --- automatic clean-up ---------------------------------------------------------------------------

class AppDelegateAutoCleanTest : public AppDelegateTest {
protected:
    // A launch over a history of one pinned and two plain entries, with the given clean-up settings.
    AppDelegate &launchedWith(const AutoCleanSettings &stored)
    {
        AutoCleanSettings::save(stored);
        AppDelegate &app = make();
        for (const char *text : {"plain 1", "pinned", "plain 2"})
            app.store().add(ClipboardItem::makeText(QString::fromLatin1(text)));
        app.store().togglePin(app.store().items().at(1));
        app.applicationDidFinishLaunching();
        return app;
    }
};

TEST_F(AppDelegateAutoCleanTest, OnLaunchCleansOnceAndStoresTheTimeWithoutAnHourlyCheck)
{
    AppDelegate &app = launchedWith({{AutoCleanMode::onLaunch}, false, {}, {}, {}});

    ASSERT_EQ(app.store().items().size(), 1);
    EXPECT_TRUE(app.store().items()[0].pinned);
    EXPECT_FALSE(app.autoCleanScheduler().isChecking());
    settings.reopenAsNextLaunch();
    const AutoCleanSettings stored = AutoCleanSettings::load();
    EXPECT_EQ(stored.lastRunAt, scheduler.now());
    EXPECT_EQ(stored.lastDailyRunAt, std::nullopt);
}

TEST_F(AppDelegateAutoCleanTest, DailyChecksEveryHourUntilTermination)
{
    const QDateTime lastPass = scheduler.now().addSecs(-3600);
    AppDelegate &app = launchedWith({{AutoCleanMode::daily}, false, lastPass, lastPass, {}});
    EXPECT_EQ(app.store().items().size(), 3);
    EXPECT_TRUE(app.autoCleanScheduler().isChecking());

    scheduler.advance(23 * 3600);
    EXPECT_EQ(app.store().items().size(), 1);
    EXPECT_EQ(app.autoCleanSettings().lastDailyRunAt, scheduler.now());

    app.applicationWillTerminate();
    EXPECT_FALSE(app.autoCleanScheduler().isChecking());
}

TEST_F(AppDelegateAutoCleanTest, TheSettingsScreenFollowsTheDatesOfACleanThatRanWhileItWasOpen)
{
    const QDateTime lastPass = scheduler.now().addSecs(-3600);
    AppDelegate &app = launchedWith({{AutoCleanMode::daily}, false, lastPass, lastPass, {}});
    SettingsViewModel &model = app.settingsViewModel();
    model.screenAppeared();
    scheduler.advance(23 * 3600);
    ASSERT_EQ(app.autoCleanSettings().lastDailyRunAt, scheduler.now());
    EXPECT_EQ(model.autoCleanSettings(), app.autoCleanSettings());
    model.screenDisappeared();
}

TEST_F(AppDelegateAutoCleanTest, ACleanAndTheSettingsScreenStoreOnlyWhatChangedAndLeaveAnUnreadableFlag)
{
    const QDateTime dayBefore = scheduler.now().addDays(-2);
    AutoCleanSettings::save({{AutoCleanMode::daily}, false, dayBefore, dayBefore, {}});
    QSettings().setValue(QStringLiteral("settings.autoClean.confirm"), QStringLiteral("maybe"));
    settings.reopenAsNextLaunch();
    AppDelegate &app = make();
    app.store().add(ClipboardItem::makeText(QStringLiteral("plain")));
    app.applicationDidFinishLaunching();
    ASSERT_TRUE(app.store().items().isEmpty()) << "the due daily clean ran at launch";
    SettingsViewModel &model = app.settingsViewModel();
    model.screenAppeared();
    model.setAutoCleanMode(AutoCleanMode::weekly, true);
    model.screenDisappeared();
    delegate.reset();

    settings.reopenAsNextLaunch();
    EXPECT_EQ(QSettings().value(QStringLiteral("settings.autoClean.confirm")), QStringLiteral("maybe"));
    const AutoCleanSettings stored = AutoCleanSettings::load();
    EXPECT_EQ(stored.modes, (std::set {AutoCleanMode::daily, AutoCleanMode::weekly}));
    EXPECT_EQ(stored.lastDailyRunAt, scheduler.now());
    EXPECT_EQ(stored.lastWeeklyRunAt, scheduler.now());
}

TEST_F(AppDelegateAutoCleanTest, TheConfirmationAsksToClearAndADeclineKeepsEverything)
{
    AppDelegate &app = launchedWith({{AutoCleanMode::onLaunch}, true, {}, {}, {}});

    ASSERT_EQ(confirmations.size(), 1u);
    EXPECT_EQ(confirmations[0].messageText, localized(QStringLiteral("autoClean.dialog.title")));
    EXPECT_EQ(confirmations[0].informativeText, localized(QStringLiteral("autoClean.dialog.message")));
    EXPECT_EQ(confirmations[0].firstButton, localized(QStringLiteral("cancel")));
    EXPECT_EQ(confirmations[0].secondButton, localized(QStringLiteral("clear")));
    EXPECT_EQ(app.store().items().size(), 3);
    EXPECT_EQ(app.autoCleanSettings().lastRunAt, std::nullopt);
}

} // namespace

// --- item locking -------------------------------------------------------------------------------

TEST_F(AppDelegateTest, EveryHideOfThePanelLocksSingleUseUnlocksAgain)
{
    AppDelegate &app = launched();
    EXPECT_EQ(&app.lockCoordinator(), &app.lockCoordinator());
    app.store().add(ClipboardItem::makeText(QStringLiteral("secret")));
    app.store().setLocked(app.store().items().at(0), true);
    const QUuid id = app.store().items().at(0).id;
    const auto unlockWhileShown = [&] {
        app.statusBar()->showPanel();
        app.lockCoordinator().requestUnlock(
            *app.store().itemWithID(id), QStringLiteral("reason"), [](const AuthenticationManager::Result &) {});
        ASSERT_TRUE(owner.answer(platform::OwnerAuthenticator::Outcome::verified));
        ASSERT_FALSE(app.store().itemWithID(id)->locked);
    };

    unlockWhileShown();
    app.statusBar()->hidePanelImmediately();
    EXPECT_TRUE(app.store().itemWithID(id)->locked);

    unlockWhileShown();
    app.statusBar()->hidePanel();
    finishFade(app);
    test::drainMainQueue();
    EXPECT_TRUE(app.store().itemWithID(id)->locked);
    ASSERT_EQ(owner.prompts.size(), 2);
    EXPECT_EQ(owner.prompts[0].cancelTitle, localized(QStringLiteral("cancel")));
    EXPECT_EQ(owner.prompts[0].passwordTitle, localized(QStringLiteral("auth.enterPassword")));
}

// A locked text entry, as the panel shows it.
static QUuid addLockedEntry(AppDelegate &app)
{
    app.store().add(ClipboardItem::makeText(QStringLiteral("secret")));
    app.store().setLocked(app.store().items().at(0), true);
    return app.store().items().at(0).id;
}

TEST_F(AppDelegateTest, AnUnlockForNowNeverReachesTheHistoryFileAndQuittingLocksItAgain)
{
    AppDelegate &app = launched();
    const QUuid id = addLockedEntry(app);
    const auto lockedInTheNextLaunch = [&] {
        const QJsonObject stored = test::entryReadByNextLaunch(historyPath(), keychain, id);
        return stored.value(QStringLiteral("locked")).toBool() && stored.value(QStringLiteral("isEncrypted")).toBool()
            && !stored.contains(QStringLiteral("text"));
    };
    app.statusBar()->showPanel();
    app.lockCoordinator().requestUnlock(
        *app.store().itemWithID(id), QStringLiteral("reason"), [](const AuthenticationManager::Result &) {});
    ASSERT_TRUE(owner.answer(platform::OwnerAuthenticator::Outcome::verified));
    ASSERT_FALSE(app.store().itemWithID(id)->locked);

    // What is written while it is open holds it locked.
    app.store().saveNow();
    EXPECT_TRUE(lockedInTheNextLaunch());

    // Quitting with the panel up, well before the re-lock is due.
    app.applicationWillTerminate();
    EXPECT_TRUE(app.store().itemWithID(id)->locked);
    EXPECT_TRUE(lockedInTheNextLaunch());
}

TEST_F(AppDelegateTest, HidingThePanelCancelsAnOwnerCheckStillUnderWay)
{
    AppDelegate &app = launched();
    const QUuid id = addLockedEntry(app);
    app.statusBar()->showPanel();
    std::optional<AuthenticationManager::Result::Status> answer;
    app.lockCoordinator().requestUnlock(*app.store().itemWithID(id), QStringLiteral("reason"),
        [&](const AuthenticationManager::Result &result) { answer = result.status; });
    // Another window is clicked while the owner's dialog is up.
    app.statusBar()->hidePanelImmediately();
    EXPECT_EQ(owner.waiting(), 0);
    EXPECT_EQ(answer, AuthenticationManager::Result::Status::cancelled);
    EXPECT_TRUE(app.store().itemWithID(id)->locked);

    app.applicationWillTerminate();
    const QJsonObject stored = test::entryReadByNextLaunch(historyPath(), keychain, id);
    EXPECT_TRUE(stored.value(QStringLiteral("locked")).toBool());
    EXPECT_FALSE(stored.contains(QStringLiteral("text")));
}

TEST_F(AppDelegateTest, PastingAnEntryUnlockedForNowOffersItAsASecret)
{
    AppDelegate &app = launched();
    const QUuid id = addLockedEntry(app);
    app.statusBar()->showPanel();
    app.lockCoordinator().requestUnlock(
        *app.store().itemWithID(id), QStringLiteral("reason"), [](const AuthenticationManager::Result &) {});
    ASSERT_TRUE(owner.answer(platform::OwnerAuthenticator::Outcome::verified));

    // The paste hides the panel, which locks the entry again before its text is written.
    app.paste(*app.store().itemWithID(id));
    scheduler.advance(AppDelegate::pasteDelay);
    EXPECT_EQ(pasteboard.content().string, QStringLiteral("secret"));
    EXPECT_TRUE(pasteboard.content().types.contains(platform::PasteboardType::concealed));
    EXPECT_TRUE(pasteboard.content().types.contains(platform::PasteboardType::passwordManagerHint));
}
