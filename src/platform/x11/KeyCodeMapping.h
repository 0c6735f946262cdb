#pragma once

#include <Qt>

#include <cstdint>
#include <optional>

namespace korvalt::platform::x11 {

// Key codes above the platform layer are macOS virtual key codes (ANSI layout positions); the
// X server speaks evdev key codes plus 8. The two map by physical key position.
std::optional<std::uint8_t> xKeycodeForMacKeyCode(std::uint16_t macKeyCode);
std::optional<std::uint16_t> macKeyCodeForXKeycode(std::uint8_t xKeycode);

// Key-event flags above the layer: Command 0x100000, Option 0x80000, Control 0x40000,
// Shift 0x20000. On Linux Command is the Control key, Option is Alt, Control is Super.
namespace EventFlags {
constexpr std::uint64_t command = 0x100000;
constexpr std::uint64_t option = 0x80000;
constexpr std::uint64_t control = 0x40000;
constexpr std::uint64_t shift = 0x20000;
constexpr std::uint64_t capsLock = 0x10000;
} // namespace EventFlags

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
std::uint64_t eventFlagsForXModifiers(unsigned xModifiers);
std::uint64_t eventFlagsForQtModifiers(Qt::KeyboardModifiers modifiers);

} // namespace korvalt::platform::x11
