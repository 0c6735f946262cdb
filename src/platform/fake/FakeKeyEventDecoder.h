#pragma once

#include "platform/KeyEventDecoder.h"

namespace korvalt::platform {

// Answers whatever the test scripted, whatever the event.
class FakeKeyEventDecoder : public KeyEventDecoder {
public:
    std::optional<DecodedKey> decode(const QKeyEvent &) const override { return answer; }

    std::optional<DecodedKey> answer;
};

} // namespace korvalt::platform
