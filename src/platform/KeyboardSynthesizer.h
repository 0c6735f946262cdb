#pragma once

#include <cstdint>

namespace korvalt::platform {

// Where a synthetic keystroke enters the event stream.
enum class KeystrokeDestination {
    hid, // as if typed on the keyboard: passes through key event taps
    session, // into the login session, after the taps
};

// Posts synthetic keystrokes. Key codes are macOS virtual key codes and flags are key-event
// flags (Command 0x100000, Option 0x80000, Control 0x40000, Shift 0x20000); the backend maps
// both to the platform. The given flags replace whatever modifiers the user holds.
class KeyboardSynthesizer {
public:
    virtual ~KeyboardSynthesizer() = default;

    // Posts key down then key up. Answers false when the events could not be made or posted.
    virtual bool postKeystroke(std::uint16_t keyCode, std::uint64_t flags, KeystrokeDestination destination) = 0;
};

} // namespace korvalt::platform
