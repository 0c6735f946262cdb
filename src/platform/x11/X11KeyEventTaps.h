#pragma once

#include "platform/KeyEventTap.h"

namespace korvalt::platform::x11 {

// X11 lets a client watch every key but never hold one back from the application it is meant
// for, so the session offers no tap that can swallow, and none is made.
class X11KeyEventTapFactory : public KeyEventTapFactory {
public:
    bool tapsCanSwallow() const override { return false; }
    std::unique_ptr<KeyEventTap> createKeyDownTap(KeyEventTap::Callback) override { return nullptr; }
};

} // namespace korvalt::platform::x11
