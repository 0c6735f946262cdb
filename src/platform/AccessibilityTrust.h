#pragma once

namespace korvalt::platform {

// Whether this process may post synthetic input to other applications.
class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;

    // With the prompt, a missing permission is explained to the user.
    virtual bool isProcessTrusted(bool prompt) = 0;
};

} // namespace korvalt::platform
