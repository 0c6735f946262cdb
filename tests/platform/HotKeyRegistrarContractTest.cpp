// One behaviour contract for the hot-key service: the fake that the coordinator and delegate
// tests stand on answers as the X11 key grabs do.

#include "platform/fake/FakeHotKeyRegistrar.h"
#include "platform/x11/KeyCodeMapping.h"
#include "platform/x11/X11HotKeyRegistrar.h"

#include "ContractBackend.h"
#include "support/EventLoop.h"
#include "support/XTestKeyboard.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace korvalt::platform {
namespace {

using Ref = HotKeyRegistrar::Ref;
using Outcome = HotKeyRegistrar::Outcome;

using EventFlags::command, EventFlags::option, EventFlags::shift;
constexpr std::uint32_t keyV = 9, keyK = 40, keyJ = 38;

// A hot-key service, the user's keyboard and another application that may hold combinations.
class HotKeyRig {
public:
    virtual ~HotKeyRig() = default;
    virtual HotKeyRegistrar &registrar() = 0;
    virtual void press(std::uint32_t keyCode, std::uint64_t modifierFlags) = 0;
    virtual void holdElsewhere(std::uint32_t keyCode, std::uint64_t modifierFlags) = 0;
};

class FakeHotKeyRig final : public HotKeyRig {
public:
    HotKeyRegistrar &registrar() override { return m_registrar; }
    void press(std::uint32_t keyCode, std::uint64_t modifierFlags) override
    {
        m_registrar.press(keyCode, modifierFlags);
    }
    void holdElsewhere(std::uint32_t keyCode, std::uint64_t modifierFlags) override
    {
        m_registrar.takeByOtherClient(keyCode, modifierFlags);
    }

private:
    FakeHotKeyRegistrar m_registrar;
};

class X11HotKeyRig final : public HotKeyRig {
public:
    X11HotKeyRig()
        : m_other(xcb_connect(nullptr, nullptr))
    {
    }
    ~X11HotKeyRig() override { xcb_disconnect(m_other); }

    HotKeyRegistrar &registrar() override { return m_registrar; }
    void press(std::uint32_t keyCode, std::uint64_t modifierFlags) override
    {
        // Command, Option and Shift are Control, Alt and Shift on Linux (X key codes by position).
        std::vector<unsigned> keys;
        if (modifierFlags & command)
            keys.push_back(37);
        if (modifierFlags & option)
            keys.push_back(64);
        if (modifierFlags & shift)
            keys.push_back(50);
        keys.push_back(*x11::xKeycodeForMacKeyCode(std::uint16_t(keyCode)));
        for (const unsigned key : keys)
            m_keyboard.press(key);
        std::for_each(keys.rbegin(), keys.rend(), [&](unsigned key) { m_keyboard.release(key); });
    }
    void holdElsewhere(std::uint32_t keyCode, std::uint64_t modifierFlags) override
    {
        std::uint16_t modifiers = 0;
        if (modifierFlags & command)
            modifiers |= x11::XModifier::control;
        if (modifierFlags & option)
            modifiers |= x11::XModifier::alt;
        if (modifierFlags & shift)
            modifiers |= x11::XModifier::shift;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_other)).data->root;
        const auto cookie = xcb_grab_key_checked(m_other, 1, root, modifiers,
            *x11::xKeycodeForMacKeyCode(std::uint16_t(keyCode)), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t *error = xcb_request_check(m_other, cookie);
        EXPECT_EQ(error, nullptr);
        std::free(error);
    }

private:
    x11::X11HotKeyRegistrar m_registrar;
    test::XTestKeyboard m_keyboard;
    xcb_connection_t *m_other;
};

class HotKeyRegistrarContract : public ::testing::TestWithParam<test::ContractBackend<HotKeyRig>> {
protected:
    void SetUp() override
    {
        rig = GetParam().make();
        handler = rig->registrar().installPressedHandler([this](Ref hotKey) { pressed.push_back(hotKey); });
        ASSERT_TRUE(handler);
    }
    void TearDown() override
    {
        for (const HotKeyRegistrar::Ref hotKey : registered)
            rig->registrar().unregisterHotKey(hotKey);
        rig->registrar().removePressedHandler(*handler);
    }

    Outcome registerHotKey(std::uint32_t keyCode, std::uint64_t modifierFlags)
    {
        const auto registration = rig->registrar().registerHotKey(keyCode, modifierFlags);
        if (registration.outcome == Outcome::Registered)
            registered.push_back(registration.hotKey);
        else
            EXPECT_FALSE(registration.error.isEmpty()) << "a refusal says why";
        return registration.outcome;
    }

    // Presses a marker combination after the others and waits for it: every earlier press has
    // then been delivered or dropped.
    std::vector<Ref> pressesUpToMarker()
    {
        EXPECT_EQ(registerHotKey(keyJ, command | option | shift), Outcome::Registered);
        const Ref marker = registered.back();
        rig->press(keyJ, command | option | shift);
        EXPECT_TRUE(test::processEventsUntil([&] { return !pressed.empty() && pressed.back() == marker; }));
        std::vector<Ref> before = pressed;
        if (!before.empty())
            before.pop_back();
        return before;
    }

    std::unique_ptr<HotKeyRig> rig;
    std::optional<HotKeyRegistrar::Ref> handler;
    std::vector<HotKeyRegistrar::Ref> registered;
    std::vector<Ref> pressed;
};

TEST_P(HotKeyRegistrarContract, ARegisteredCombinationReachesTheHandlerWithItsRegistration)
{
    ASSERT_EQ(registerHotKey(keyV, command | option), Outcome::Registered);
    const Ref hotKey = registered.back();
    rig->press(keyV, command | option);
    EXPECT_EQ(pressesUpToMarker(), std::vector<Ref> {hotKey});
}

TEST_P(HotKeyRegistrarContract, AnUnregisteredCombinationReachesNoHandler)
{
    ASSERT_EQ(registerHotKey(keyV, command | option), Outcome::Registered);
    rig->registrar().unregisterHotKey(registered.back());
    registered.pop_back();
    rig->press(keyV, command | option);
    EXPECT_TRUE(pressesUpToMarker().empty());
}

TEST_P(HotKeyRegistrarContract, ARemovedHandlerIsNotCalled)
{
    int removedCalls = 0;
    const auto removed = rig->registrar().installPressedHandler([&](Ref) { ++removedCalls; });
    ASSERT_TRUE(removed);
    rig->registrar().removePressedHandler(*removed);
    ASSERT_EQ(registerHotKey(keyV, command | option), Outcome::Registered);
    const Ref hotKey = registered.back();
    rig->press(keyV, command | option);
    EXPECT_EQ(pressesUpToMarker(), std::vector<Ref> {hotKey});
    EXPECT_EQ(removedCalls, 0);
}

TEST_P(HotKeyRegistrarContract, ACombinationRegisteredTwiceIsRefusedUntilReleased)
{
    ASSERT_EQ(registerHotKey(keyV, command | option), Outcome::Registered);
    EXPECT_EQ(registerHotKey(keyV, command | option), Outcome::AlreadyTaken);
    rig->registrar().unregisterHotKey(registered.back());
    registered.pop_back();
    EXPECT_EQ(registerHotKey(keyV, command | option), Outcome::Registered);
}

TEST_P(HotKeyRegistrarContract, ACombinationHeldByAnotherApplicationIsRefused)
{
    rig->holdElsewhere(keyK, command | option | shift);
    EXPECT_EQ(registerHotKey(keyK, command | option | shift), Outcome::AlreadyTaken);
    EXPECT_EQ(registerHotKey(keyK, command | option), Outcome::Registered);
}

TEST_P(HotKeyRegistrarContract, AKeyCodeWithoutAKeyIsRefused)
{
    EXPECT_EQ(registerHotKey(200, command), Outcome::NoSuchKey);
}

INSTANTIATE_TEST_SUITE_P(Backends, HotKeyRegistrarContract,
    ::testing::Values(test::ContractBackend<HotKeyRig> {"Fake", [] { return std::make_unique<FakeHotKeyRig>(); }},
        test::ContractBackend<HotKeyRig> {"X11", [] { return std::make_unique<X11HotKeyRig>(); }}),
    test::backendName);

} // namespace
} // namespace korvalt::platform
