#pragma once

namespace korvalt::platform {

// Synthetic input (the paste keystroke) needs the display server's XTEST extension.
class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;

    // Whether the display offers XTEST; answers at once.
    virtual bool serverOffersXTest() = 0;
    // Tells the user that automatic paste needs XTEST, which this display does not offer.
    virtual void explainMissingXTest() = 0;
};

} // namespace korvalt::platform
