#pragma once

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace korvalt::platform {

// A key event read by position: the macOS virtual key code of the physical key and key-event
// flags for the modifiers held (Command 0x100000, Option 0x80000, Control 0x40000, Shift 0x20000).
struct DecodedKey {
    std::uint16_t keyCode = 0;
    std::uint64_t flags = 0;
    friend bool operator==(const DecodedKey &, const DecodedKey &) = default;
};

class KeyEventDecoder {
public:
    virtual ~KeyEventDecoder() = default;

    // None when the physical key has no macOS key code (or the event carries no key position).
    virtual std::optional<DecodedKey> decode(const QKeyEvent &event) const = 0;
};

} // namespace korvalt::platform
