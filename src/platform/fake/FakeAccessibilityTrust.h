#pragma once

#include "platform/AccessibilityTrust.h"

namespace korvalt::platform {

// Answers the scripted XTEST offer and counts the checks and the explanations given.
class FakeAccessibilityTrust final : public AccessibilityTrust {
public:
    bool serverOffersXTest() override
    {
        ++checks;
        return offersXTest;
    }
    void explainMissingXTest() override { ++explanations; }

    bool offersXTest = true;
    int checks = 0;
    int explanations = 0;
};

} // namespace korvalt::platform
