#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace korvalt::platform {

// One event that reaches a keyboard event tap.
struct TapEvent {
    // Event types, with the values the tap reports them by.
    enum class Type : std::uint32_t {
        keyDown = 10,
        disabledByTimeout = 0xFFFFFFFE, // the callback took too long; the system disabled the tap
        disabledByUserInput = 0xFFFFFFFF, // the user withdrew the tap's permission
    };

    Type type = Type::keyDown;
    std::uint16_t keyCode = 0; // macOS virtual key code
    std::uint64_t flags = 0; // key-event flags (Command 0x100000, ..., Caps Lock 0x10000)
    std::int64_t autoRepeat = 0; // non-zero for a key down repeated by holding the key
};

enum class TapVerdict { letThrough, swallow };

// An installed tap at the head of the session's key-down stream. Its callback runs on the main
// thread once the tap is attached to the main loop and enabled. Destroying it removes the tap.
class KeyEventTap {
public:
    using Callback = std::function<TapVerdict(const TapEvent &event)>;

    virtual ~KeyEventTap() = default;

    // Puts the tap's event source on the main loop; false when no source could be made.
    virtual bool attachToMainLoop() = 0;
    virtual void detachFromMainLoop() = 0;
    virtual void setEnabled(bool enabled) = 0;
};

class KeyEventTapFactory {
public:
    virtual ~KeyEventTapFactory() = default;

    // False where the platform lets a tap observe keys but never hold them back: a swallow
    // verdict would then have no effect and the key reaches its application anyway.
    virtual bool tapsCanSwallow() const = 0;

    // A key-down tap, or null when none can be created (missing permission or extension).
    virtual std::unique_ptr<KeyEventTap> createKeyDownTap(KeyEventTap::Callback callback) = 0;
};

} // namespace korvalt::platform
