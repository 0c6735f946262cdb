#pragma once

#include "platform/KeyboardSynthesizer.h"

namespace korvalt::platform::x11 {

// Synthetic keystrokes through the XTEST extension. Modifier keys the user holds are released
// first so the keystroke carries exactly the posted flags; they are not pressed again afterwards.
// Both destinations reach the X server the same way: X has no event taps.
class XTestKeyboardSynthesizer final : public KeyboardSynthesizer {
public:
    bool postKeystroke(std::uint16_t keyCode, std::uint64_t flags) override;
};

} // namespace korvalt::platform::x11
