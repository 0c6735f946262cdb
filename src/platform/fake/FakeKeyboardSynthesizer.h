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
        KeystrokeDestination destination;

        bool operator==(const Keystroke &) const = default;
    };

    bool postKeystroke(std::uint16_t keyCode, std::uint64_t flags, KeystrokeDestination destination) override
    {
        keystrokes.append({keyCode, flags, destination});
        if (onKeystroke)
            onKeystroke();
        return succeeds;
    }

    QList<Keystroke> keystrokes;
    std::function<void()> onKeystroke;
    bool succeeds = true;
};

} // namespace korvalt::platform
