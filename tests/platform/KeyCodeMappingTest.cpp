#include "platform/x11/KeyCodeMapping.h"

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <vector>

using namespace korvalt::platform::x11;

TEST(KeyCodeMapping, KeysMapByPosition)
{
    struct Case {
        std::uint16_t mac;
        std::uint8_t x;
    };
    // V, C, X, Delete (the backspace position), Escape, Space, A, Q, 1.
    for (const Case c : {Case {9, 55}, Case {8, 54}, Case {7, 53}, Case {51, 22}, Case {53, 9}, Case {49, 65},
             Case {0, 38}, Case {12, 24}, Case {18, 10}}) {
        EXPECT_EQ(xKeycodeForMacKeyCode(c.mac), c.x) << c.mac;
        EXPECT_EQ(macKeyCodeForXKeycode(c.x), c.mac) << int(c.x);
    }
    EXPECT_FALSE(xKeycodeForMacKeyCode(10)); // the ISO section key has no ANSI position
    EXPECT_FALSE(macKeyCodeForXKeycode(255));
}

TEST(KeyCodeMapping, ModifiersFollowLinuxKeys)
{
    using namespace EventFlags;
    EXPECT_EQ(xModifiersForEventFlags(command | option), XModifier::control | XModifier::alt);
    EXPECT_EQ(xModifiersForEventFlags(control | shift), XModifier::super | XModifier::shift);
    EXPECT_EQ(eventFlagsForQtModifiers(Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier),
        command | control | shift);
    EXPECT_EQ(modifierKeysymsForEventFlags(shift | command | option | control),
        (std::vector<unsigned long> {XK_Control_L, XK_Alt_L, XK_Super_L, XK_Shift_L}));
}
