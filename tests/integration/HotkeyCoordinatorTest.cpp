#include "integration/HotkeyCoordinator.h"

#include "RecordingKeyboard.h"
#include "platform/fake/FakeHotKeyRegistrar.h"
#include "platform/fake/FakeKeyEventTap.h"
#include "support/EventLoop.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace korvalt;

namespace {

constexpr Shortcut panelShortcut {9, 0x900};
constexpr Shortcut cutShortcut {7, 0x100};

class HotkeyCoordinatorTest : public ::testing::Test {
protected:
    platform::FakeHotKeyRegistrar registrar;
    platform::FakeKeyEventTapFactory taps;
    test::RecordingKeyboard keyboard;
    int toggles = 0;
    std::unique_ptr<HotkeyCoordinator> coordinator = std::make_unique<HotkeyCoordinator>(registrar,
        CutInterceptorServices {&taps, &keyboard, [] { return QStringLiteral("com.apple.finder"); }},
        [this] { ++toggles; });
};

TEST_F(HotkeyCoordinatorTest, RegistersTheHotKeyWithItsCombination)
{
    ASSERT_TRUE(coordinator->registerToggle(panelShortcut));
    ASSERT_EQ(registrar.registrations().size(), 1U);
    const auto &registration = registrar.registrations().front();
    EXPECT_EQ(registration.keyCode, 9U);
    EXPECT_EQ(carbonModifiers(registration.modifierFlags), 0x900U);
}

TEST_F(HotkeyCoordinatorTest, RegisteringTheSameShortcutAgainSucceeds)
{
    ASSERT_TRUE(coordinator->registerToggle(panelShortcut));
    EXPECT_TRUE(coordinator->registerToggle(panelShortcut));
    EXPECT_EQ(registrar.registrations().size(), 1U);
    EXPECT_EQ(registrar.handlerCount(), 1U);
}

TEST_F(HotkeyCoordinatorTest, ReplacingFreesTheOldCombination)
{
    ASSERT_TRUE(coordinator->registerToggle(panelShortcut));
    ASSERT_TRUE(coordinator->registerToggle(cutShortcut));
    EXPECT_FALSE(registrar.press(panelShortcut.keyCode, eventFlags(panelShortcut.modifiers)));
    EXPECT_TRUE(registrar.press(cutShortcut.keyCode, eventFlags(cutShortcut.modifiers)));
}

TEST_F(HotkeyCoordinatorTest, FailedRegistrationLeavesNoHotKey)
{
    ASSERT_TRUE(coordinator->registerToggle(panelShortcut));
    registrar.takeByOtherClient(cutShortcut.keyCode, eventFlags(cutShortcut.modifiers));
    EXPECT_FALSE(coordinator->registerToggle(cutShortcut));
    EXPECT_EQ(coordinator->manager().hotKey, nullptr);
    EXPECT_TRUE(registrar.registrations().empty());
    EXPECT_EQ(registrar.handlerCount(), 0U);
    EXPECT_FALSE(registrar.press(panelShortcut.keyCode, eventFlags(panelShortcut.modifiers)));
}

TEST_F(HotkeyCoordinatorTest, ARefusalIsLoggedInTheRegistrarsWords)
{
    const test::LogCapture log(KORVALT_APP_ID ".HotKey");
    registrar.takeByOtherClient(cutShortcut.keyCode, eventFlags(cutShortcut.modifiers));
    ASSERT_FALSE(coordinator->registerToggle(cutShortcut));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().front().message, QStringLiteral("The hot key was refused: the combination is taken"));
}

TEST_F(HotkeyCoordinatorTest, PressTogglesInALaterTurnOfTheMainLoop)
{
    ASSERT_TRUE(coordinator->registerToggle(panelShortcut));
    ASSERT_TRUE(registrar.press(panelShortcut.keyCode, eventFlags(panelShortcut.modifiers)));
    EXPECT_EQ(toggles, 0);
    test::drainMainQueue();
    EXPECT_EQ(toggles, 1);
}

TEST_F(HotkeyCoordinatorTest, NoToggleOnceTheCoordinatorIsGone)
{
    coordinator->fireToggle();
    coordinator.reset();
    test::drainMainQueue();
    EXPECT_EQ(toggles, 0);
}

TEST_F(HotkeyCoordinatorTest, ConfigureCutDisabledWithoutInterceptorCreatesNothing)
{
    coordinator->configureCut(cutShortcut, false);
    EXPECT_EQ(coordinator->cutInterceptor(), nullptr);
    EXPECT_TRUE(taps.taps().empty());
}

TEST_F(HotkeyCoordinatorTest, ConfigureCutEnabledCreatesAndStartsInterceptor)
{
    coordinator->configureCut({8, 0x1100}, true);
    GlobalCutInterceptor *interceptor = coordinator->cutInterceptor();
    ASSERT_NE(interceptor, nullptr);
    EXPECT_TRUE(interceptor->isRunning());
    EXPECT_EQ(interceptor->shortcut(), (Shortcut {8, 0x1100}));
    EXPECT_EQ(interceptor->shortcutFlags(), 0x140000U);
    EXPECT_EQ(taps.activeTapCount(), 1U);
}

TEST_F(HotkeyCoordinatorTest, ConfigureCutReconfiguresTheInterceptorInPlace)
{
    coordinator->configureCut(cutShortcut, true);
    GlobalCutInterceptor *interceptor = coordinator->cutInterceptor();

    coordinator->configureCut({6, 0x900}, false);
    ASSERT_EQ(coordinator->cutInterceptor(), interceptor);
    EXPECT_FALSE(interceptor->isRunning());
    EXPECT_EQ(interceptor->shortcut(), (Shortcut {6, 0x900}));
    EXPECT_EQ(interceptor->shortcutFlags(), 0x180000U);
    EXPECT_TRUE(taps.taps().empty());

    coordinator->configureCut(cutShortcut, true);
    coordinator->configureCut(cutShortcut, true);
    EXPECT_EQ(coordinator->cutInterceptor(), interceptor);
    EXPECT_EQ(taps.taps().size(), 1U);
    EXPECT_EQ(taps.activeTapCount(), 1U);
}

TEST_F(HotkeyCoordinatorTest, HandedInInterceptorReplacesTheEarlierOne)
{
    coordinator->configureCut(cutShortcut, true);
    coordinator->setCutInterceptor(std::make_unique<GlobalCutInterceptor>(
        CutInterceptorServices {&taps, &keyboard, [] { return std::optional<QString>(); }}, cutShortcut, 0x100000));
    EXPECT_FALSE(coordinator->cutInterceptor()->isRunning());
    EXPECT_TRUE(taps.taps().empty()); // the earlier interceptor's tap went with it
}

} // namespace
