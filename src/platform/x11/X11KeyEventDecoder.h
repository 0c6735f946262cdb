#pragma once

#include "platform/KeyEventDecoder.h"

namespace korvalt::platform::x11 {

// Reads the X key code a Qt key event carries (its native scan code under xcb) by key position.
class X11KeyEventDecoder : public KeyEventDecoder {
public:
    std::optional<DecodedKey> decode(const QKeyEvent &event) const override;
};

} // namespace korvalt::platform::x11
