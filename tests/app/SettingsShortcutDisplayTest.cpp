// The settings screen against the real X server: recording the panel shortcut, a combination
// another client holds, the roll-back, and the recorded shortcut opening the panel after a restart.

#include "app/AppDelegate.h"
#include "app/StatusBarController.h"
#include "history/EncryptionManager.h"
#include "platform/fake/FakeAccessibilityTrust.h"
#include "platform/fake/FakeKeyEventTap.h"
#include "platform/fake/FakeKeyboardSynthesizer.h"
#include "platform/fake/FakeKeychain.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeWorkspace.h"
#include "platform/x11/X11HotKeyRegistrar.h"
#include "platform/x11/X11KeyEventDecoder.h"
#include "settings/SettingsContentView.h"
#include "settings/SettingsViewModel.h"
#include "settings/ShortcutRecorderView.h"

#include "support/EventLoop.h"
#include "support/IsolatedSettings.h"
#include "support/OtherX11Client.h"
#include "support/XTestKeyboard.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace korvalt;

namespace {

// X key codes by position, and X modifier masks.
constexpr unsigned xControl = 37, xAlt = 64, xShift = 50, xV = 55, xK = 45, xJ = 44;
constexpr std::uint16_t controlMask = 1 << 2, altMask = 1 << 3, shiftMask = 1 << 0, numLockMask = 1 << 4;

constexpr Shortcut ctrlAltV {9, CarbonModifier::command | CarbonModifier::option};
constexpr Shortcut ctrlAltJ {38, CarbonModifier::command | CarbonModifier::option};

class SettingsShortcutDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(keyboard.isOpen()) << "needs the test session's X server";
        EncryptionManager::shared().setKeychain(&keychain);
        QSettings().setValue(QStringLiteral("onboarding.completed"), true);
    }

    void TearDown() override
    {
        screen.reset();
        window.reset();
        if (delegate)
            delegate->applicationWillTerminate();
        delegate.reset();
        test::drainMainQueue();
        EncryptionManager::shared().setKeychain(nullptr);
    }

    AppDelegate &launch()
    {
        delegate = std::make_unique<AppDelegate>(AppEnvironment {
            .pasteboard = pasteboard,
            .workspace = workspace,
            .keyboard = synthesizer,
            .trust = trust,
            .hotKeys = hotKeys,
            .keyEventTaps = taps,
            .keyEventDecoder = &decoder,
            .historyPath = folder.filePath(QStringLiteral("history.json")),
        });
        delegate->applicationDidFinishLaunching();
        return *delegate;
    }

    // The settings screen in a window of its own, active, as the panel shows it.
    ShortcutRecorderView &openSettings()
    {
        window = std::make_unique<QWidget>();
        window->resize(420, 700);
        screen = std::make_unique<SettingsContentView>(delegate->settingsViewModel(), window.get());
        screen->resize(window->size());
        window->show();
        return *screen->findChild<ShortcutRecorderView *>(QStringLiteral("shortcutRecorder"));
    }

    // Clicks the recorder and types the chord; true once the recorder has ended recording.
    bool record(ShortcutRecorderView &recorder, std::initializer_list<unsigned> chord)
    {
        // The panel or an alert may have had the focus since.
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            return false;
        QTest::mouseClick(&recorder, Qt::LeftButton);
        if (!recorder.isRecording())
            return false;
        keyboard.chord(chord);
        return test::processEventsUntil([&] { return !recorder.isRecording(); });
    }

    bool panelVisible() const { return delegate->statusBar() && delegate->statusBar()->isPanelVisible(); }

    test::IsolatedSettings settings;
    QTemporaryDir folder;
    platform::FakeKeychain keychain;
    platform::FakePasteboard pasteboard;
    platform::FakeWorkspace workspace;
    platform::FakeKeyboardSynthesizer synthesizer;
    platform::FakeAccessibilityTrust trust;
    platform::FakeKeyEventTapFactory taps;
    platform::x11::X11HotKeyRegistrar hotKeys;
    platform::x11::X11KeyEventDecoder decoder;
    test::XTestKeyboard keyboard;
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<SettingsContentView> screen;
};

TEST_F(SettingsShortcutDisplayTest, WhileRecordingThePanelsOwnCombinationReachesTheRecorder)
{
    AppDelegate &app = launch();
    ShortcutRecorderView &recorder = openSettings();
    ASSERT_TRUE(record(recorder, {xControl, xAlt, xV}));
    EXPECT_EQ(recorder.shortcut(), ctrlAltV);
    EXPECT_FALSE(panelVisible()) << "the grab was released while recording";

    // And it is registered again afterwards.
    keyboard.chord({xControl, xAlt, xV});
    EXPECT_TRUE(test::processEventsUntil([&] { return panelVisible(); }));
    EXPECT_EQ(app.shortcut(), ctrlAltV);
}

TEST_F(SettingsShortcutDisplayTest, AHeldCombinationIsRolledBackAndAFreeOneOpensThePanelAfterARestart)
{
    // The other client holds Ctrl+Alt+Shift+K without lock keys; with Num Lock on it reaches us.
    test::OtherX11Client other;
    ASSERT_TRUE(other.grab(xK, controlMask | altMask | shiftMask));
    AppDelegate &app = launch();
    ShortcutRecorderView &recorder = openSettings();

    keyboard.setLocked(numLockMask, true);
    const bool recorded = record(recorder, {xControl, xAlt, xShift, xK});
    keyboard.setLocked(numLockMask, false);
    ASSERT_TRUE(recorded);
    EXPECT_TRUE(test::processEventsUntil([&] { return screen->isShowingAlert(); }));
    EXPECT_EQ(screen->findChildren<QMessageBox *>().size(), 1);
    EXPECT_EQ(app.shortcut(), ctrlAltV);
    EXPECT_EQ(recorder.shortcut(), ctrlAltV);
    EXPECT_EQ(recorder.displayedText(), QStringLiteral("Ctrl+Alt+V"));
    screen->findChild<QMessageBox *>()->close();

    // The old combination is held again (opening the panel would take the focus from the screen).
    EXPECT_FALSE(test::OtherX11Client().grab(xV, controlMask | altMask));

    ASSERT_TRUE(record(recorder, {xControl, xAlt, xJ}));
    EXPECT_EQ(app.shortcut(), ctrlAltJ);
    EXPECT_FALSE(screen->isShowingAlert() && screen->findChildren<QMessageBox *>().size() > 1);

    // The next launch registers what was recorded.
    screen.reset();
    window.reset();
    delegate->applicationWillTerminate();
    delegate.reset();
    settings.reopenAsNextLaunch();
    EXPECT_EQ(launch().shortcut(), ctrlAltJ);
    keyboard.chord({xControl, xAlt, xJ});
    EXPECT_TRUE(test::processEventsUntil([&] { return panelVisible(); }));
}

TEST_F(SettingsShortcutDisplayTest, WhileRecordingTheRecorderHoldsTheKeyboardAndSeesACombinationAnotherClientHolds)
{
    // The other client holds Ctrl+Alt+Shift+K exactly as pressed: without the recorder's hold the
    // server would hand the press to it.
    test::OtherX11Client other;
    ASSERT_TRUE(other.grab(xK, controlMask | altMask | shiftMask));
    AppDelegate &app = launch();
    ShortcutRecorderView &recorder = openSettings();
    EXPECT_TRUE(other.canGrabKeyboard());

    ASSERT_TRUE(record(recorder, {xControl, xAlt, xShift, xK}));
    // It was recorded, and the desktop's refusal is told.
    EXPECT_TRUE(test::processEventsUntil([&] { return screen->isShowingAlert(); }));
    EXPECT_EQ(app.shortcut(), ctrlAltV);
    EXPECT_TRUE(other.canGrabKeyboard()) << "recording ended: the keyboard was given back";
    screen->findChild<QMessageBox *>()->close();

    // Every way out of recording gives the keyboard back: Escape, another widget taking the focus,
    // the screen hiding.
    const std::function<void()> waysOut[] = {
        [&] { keyboard.chord({9}); }, // Escape
        [&] { screen->findChild<QLineEdit *>()->setFocus(); },
        [&] { window->hide(); },
    };
    for (const std::function<void()> &leave : waysOut) {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::mouseClick(&recorder, Qt::LeftButton);
        ASSERT_TRUE(recorder.isRecording());
        EXPECT_TRUE(test::processEventsUntil([&] { return !other.canGrabKeyboard(); })) << "the recorder holds it";
        leave();
        EXPECT_TRUE(test::processEventsUntil([&] { return !recorder.isRecording(); }));
        EXPECT_TRUE(test::processEventsUntil([&] { return other.canGrabKeyboard(); }));
    }
}

} // namespace
