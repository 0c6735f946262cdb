#pragma once

#include "platform/AccessibilityTrust.h"

namespace korvalt::platform::x11 {

// Nothing but the X server's XTEST extension grants or withholds synthetic input.
class X11AccessibilityTrust final : public AccessibilityTrust {
public:
    bool serverOffersXTest() override;
    void explainMissingXTest() override;
};

} // namespace korvalt::platform::x11
