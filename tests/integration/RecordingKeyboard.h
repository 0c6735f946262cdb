#pragma once

#include "platform/KeyboardSynthesizer.h"
#include "platform/fake/FakeKeyEventTap.h"

#include <vector>

namespace korvalt::test {

// Records posted keystrokes; with a tap factory, they come back through its taps as key downs (at
// once, before the post returns), as typed keys do.
class RecordingKeyboard : public platform::KeyboardSynthesizer {
public:
    struct Keystroke {
        std::uint16_t keyCode;
        std::uint64_t flags;
        friend bool operator==(const Keystroke &, const Keystroke &) = default;
    };

    explicit RecordingKeyboard(platform::FakeKeyEventTapFactory *loopBack = nullptr)
        : m_loopBack(loopBack)
    {
    }

    bool postKeystroke(std::uint16_t keyCode, std::uint64_t flags) override
    {
        if (failing)
            return false;
        posted.push_back({keyCode, flags});
        if (m_loopBack)
            m_loopBack->keyDown(keyCode, flags);
        return true;
    }

    bool failing = false;
    std::vector<Keystroke> posted;

private:
    platform::FakeKeyEventTapFactory *m_loopBack;
};

} // namespace korvalt::test
