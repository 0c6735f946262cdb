#include "integration/HotkeyCoordinator.h"
#include "platform/x11/X11HotKeyRegistrar.h"

#include "support/EventLoop.h"
#include "support/OtherX11Client.h"
#include "support/XTestKeyboard.h"

#include <gtest/gtest.h>

using namespace korvalt;
using platform::HotKeyRegistrar;

namespace {

// X key codes by position, and X modifier masks.
constexpr unsigned xControl = 37, xAlt = 64, xV = 55;
constexpr std::uint16_t controlMask = 1 << 2, altMask = 1 << 3, shiftMask = 1 << 0, numLockMask = 1 << 4;

class HotKeyX11Test : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(keyboard.isOpen()) << "needs the test session's X server"; }

    platform::x11::X11HotKeyRegistrar registrar;
    test::XTestKeyboard keyboard;
    int toggles = 0;
    HotkeyCoordinator coordinator {registrar, CutInterceptorServices {}, [this] { ++toggles; }};
};

TEST_F(HotKeyX11Test, RegisteredGrabTogglesWhenPressed)
{
    ASSERT_TRUE(coordinator.registerToggle({9, 0x900})); // Ctrl+Alt+V
    keyboard.chord({xControl, xAlt, xV});
    EXPECT_TRUE(test::processEventsUntil([&] { return toggles == 1; }));

    // Whatever the lock state.
    keyboard.setLocked(numLockMask, true);
    keyboard.chord({xControl, xAlt, xV});
    keyboard.setLocked(numLockMask, false);
    EXPECT_TRUE(test::processEventsUntil([&] { return toggles == 2; }));
}

TEST_F(HotKeyX11Test, CombinationHeldByAnotherClientIsRefused)
{
    // Ctrl+Alt+Shift+K, held by the other client without lock modifiers only.
    constexpr std::uint8_t xK = 45;
    test::OtherX11Client other;
    ASSERT_TRUE(other.grab(xK, controlMask | altMask | shiftMask));

    const auto refused = registrar.registerHotKey(40, eventFlags(0xB00));
    EXPECT_EQ(refused.outcome, HotKeyRegistrar::Outcome::AlreadyTaken);
    EXPECT_TRUE(refused.error.contains(QLatin1String("BadAccess"))) << qPrintable(refused.error);
    EXPECT_FALSE(coordinator.registerToggle({40, 0xB00}));
    EXPECT_EQ(coordinator.manager().hotKey, nullptr);
    // The lock variants that were granted before the refusal are released again.
    EXPECT_TRUE(test::OtherX11Client().grab(xK, controlMask | altMask | shiftMask | numLockMask));
}

TEST_F(HotKeyX11Test, DroppingTheHotKeyReleasesTheGrab)
{
    // Ctrl+Alt+Shift+J.
    constexpr std::uint8_t xJ = 44;
    auto hotKey = HotKey::create(registrar, 38, eventFlags(0xB00), [] {});
    ASSERT_NE(hotKey, nullptr);
    EXPECT_FALSE(test::OtherX11Client().grab(xJ, controlMask | altMask | shiftMask));
    hotKey.reset();
    EXPECT_TRUE(test::OtherX11Client().grab(xJ, controlMask | altMask | shiftMask));
}

TEST_F(HotKeyX11Test, KeyWithoutPositionIsRefused)
{
    EXPECT_EQ(registrar.registerHotKey(10, eventFlags(0x100)).outcome, HotKeyRegistrar::Outcome::NoSuchKey);
}

} // namespace
