#pragma once

#include "platform/AccessibilityTrust.h"

namespace korvalt::platform {

// Answers the scripted trust and counts the checks that asked for the prompt.
class FakeAccessibilityTrust final : public AccessibilityTrust {
public:
    bool isProcessTrusted(bool prompt) override
    {
        ++checks;
        prompts += prompt ? 1 : 0;
        return trusted;
    }

    bool trusted = true;
    int checks = 0;
    int prompts = 0;
};

} // namespace korvalt::platform
