#pragma once

#include "platform/KeyEventFlags.h"

#include <Qt>

#include <cstdint>
#include <optional>
#include <vector>

namespace korvalt::platform::x11 {

// Key codes above the platform layer are macOS virtual key codes (ANSI layout positions); the
// X server speaks evdev key codes plus 8. The two map by physical key position.
std::optional<std::uint8_t> xKeycodeForMacKeyCode(std::uint16_t macKeyCode);
std::optional<std::uint16_t> macKeyCodeForXKeycode(std::uint8_t xKeycode);

namespace EventFlags = platform::EventFlags;

// X core modifier masks (ShiftMask, LockMask, ControlMask, Mod1Mask, Mod2Mask, Mod4Mask).
namespace XModifier {
constexpr unsigned shift = 1U << 0;
constexpr unsigned lock = 1U << 1;
constexpr unsigned control = 1U << 2;
constexpr unsigned alt = 1U << 3;
constexpr unsigned numLock = 1U << 4;
constexpr unsigned super = 1U << 6;
} // namespace XModifier

unsigned xModifiersForEventFlags(std::uint64_t flags);
// The keysyms of the modifier keys to hold for the flags, in a fixed order.
std::vector<unsigned long> modifierKeysymsForEventFlags(std::uint64_t flags);
std::uint64_t eventFlagsForQtModifiers(Qt::KeyboardModifiers modifiers);

} // namespace korvalt::platform::x11
