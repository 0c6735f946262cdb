#pragma once

#include <cstdint>

namespace korvalt::platform {

// Posts synthetic keystrokes as if typed on the keyboard: whatever watches the keys sees them.
// Key codes are macOS virtual key codes and flags are key-event flags (Command 0x100000, Option
// 0x80000, Control 0x40000, Shift 0x20000); the backend maps both to the platform. The given
// flags replace whatever modifiers the user holds.
class KeyboardSynthesizer {
public:
    virtual ~KeyboardSynthesizer() = default;

    // Posts key down then key up. Answers false when the events could not be made or posted.
    virtual bool postKeystroke(std::uint16_t keyCode, std::uint64_t flags) = 0;
};

} // namespace korvalt::platform
