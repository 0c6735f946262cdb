#include "integration/HotkeyCoordinator.h"
#include "platform/x11/X11HotKeyRegistrar.h"

#include "support/EventLoop.h"
#include "support/XTestKeyboard.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace korvalt;
using platform::HotKeyRegistrar;

namespace {

// X key codes by position, and X modifier masks.
constexpr unsigned xControl = 37, xAlt = 64, xV = 55;
constexpr std::uint16_t controlMask = 1 << 2, altMask = 1 << 3, shiftMask = 1 << 0, numLockMask = 1 << 4;

// Another X client, for holding combinations the application under test then cannot take.
class OtherClient {
public:
    OtherClient()
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root)
    {
    }
    ~OtherClient() { xcb_disconnect(m_connection); }

    // True when the server granted the grab.
    bool grab(std::uint8_t keycode, std::uint16_t modifiers)
    {
        const auto cookie = xcb_grab_key_checked(
            m_connection, 1, m_root, modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t *error = xcb_request_check(m_connection, cookie);
        std::free(error);
        return error == nullptr;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root;
};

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
    OtherClient other;
    ASSERT_TRUE(other.grab(xK, controlMask | altMask | shiftMask));

    HotKeyRegistrar::Ref ref = 0;
    EXPECT_EQ(registrar.registerHotKey(40, 0xB00, HotKey::identity, &ref), HotKeyRegistrar::statusHotKeyExists);
    EXPECT_FALSE(coordinator.registerToggle({40, 0xB00}));
    EXPECT_EQ(coordinator.manager().hotKey, nullptr);
    // The lock variants that were granted before the refusal are released again.
    EXPECT_TRUE(OtherClient().grab(xK, controlMask | altMask | shiftMask | numLockMask));
}

TEST_F(HotKeyX11Test, DroppingTheHotKeyReleasesTheGrab)
{
    // Ctrl+Alt+Shift+J.
    constexpr std::uint8_t xJ = 44;
    auto hotKey = HotKey::create(registrar, 38, 0xB00, [] {});
    ASSERT_NE(hotKey, nullptr);
    EXPECT_FALSE(OtherClient().grab(xJ, controlMask | altMask | shiftMask));
    hotKey.reset();
    EXPECT_TRUE(OtherClient().grab(xJ, controlMask | altMask | shiftMask));
}

TEST_F(HotKeyX11Test, KeyWithoutPositionIsRefused)
{
    HotKeyRegistrar::Ref ref = 0;
    EXPECT_EQ(registrar.registerHotKey(10, 0x100, HotKey::identity, &ref), HotKeyRegistrar::statusInvalidKey);
}

} // namespace
