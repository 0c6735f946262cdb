#pragma once

#include "platform/KeyboardSynthesizer.h"

#include <QList>

#include <functional>

namespace korvalt::platform {

// Records every keystroke; `onKeystroke` lets a test note the moment it arrives.
class FakeKeyboardSynthesizer final : public KeyboardSynthesizer {
public:
    struct Keystroke {
        std::uint16_t keyCode;
        std::uint64_t flags;

        bool operator==(const Keystroke &) const = default;
    };

    // The highest virtual key code; beyond it there is no key to post, as on the real keyboard.
    static constexpr std::uint16_t lastKeyCode = 0x7F;

    bool postKeystroke(std::uint16_t keyCode, std::uint64_t flags) override
    {
        if (keyCode > lastKeyCode)
            return false;
        keystrokes.append({keyCode, flags});
        if (onKeystroke)
            onKeystroke();
        return succeeds;
    }

    QList<Keystroke> keystrokes;
    std::function<void()> onKeystroke;
    bool succeeds = true;
};

} // namespace korvalt::platform
