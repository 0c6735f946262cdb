#pragma once

#include "platform/AccessibilityTrust.h"

namespace korvalt::platform::x11 {

// Synthetic input needs the X server's XTEST extension; nothing else grants or withholds it.
class X11AccessibilityTrust final : public AccessibilityTrust {
public:
    bool isProcessTrusted(bool prompt) override;
};

} // namespace korvalt::platform::x11
