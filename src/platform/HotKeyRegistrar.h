#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace korvalt::platform {

// System-wide hot keys: an application installs handlers for hot-key presses and registers key
// combinations; each press reaches the installed handlers on the main thread with the pressed
// registration. Key codes are macOS virtual key codes; modifiers are key-event flags (Command
// 0x100000, Option 0x80000, Control 0x40000, Shift 0x20000).
class HotKeyRegistrar {
public:
    using Ref = std::uint64_t;
    using PressedHandler = std::function<void(Ref pressed)>;

    enum class Outcome {
        Registered,
        AlreadyTaken, // this or another application holds the combination
        NoSuchKey, // the key code has no key on this keyboard
        NotAvailable, // no hot-key service in this session
    };

    struct Result {
        Outcome outcome = Outcome::NotAvailable;
        Ref hotKey = 0; // when registered
        QString error; // why not, in the backend's own words, for the log
    };

    virtual ~HotKeyRegistrar() = default;

    // Answers none when no handler could be installed.
    virtual std::optional<Ref> installPressedHandler(PressedHandler handler);
    virtual void removePressedHandler(Ref handler);

    virtual Result registerHotKey(std::uint32_t keyCode, std::uint64_t modifierFlags) = 0;
    virtual void unregisterHotKey(Ref hotKey) = 0;

protected:
    // Runs every installed handler; a handler may install or remove handlers meanwhile.
    void deliverPressed(Ref pressed);
    Ref nextRef() { return m_nextRef++; }

private:
    Ref m_nextRef = 1;
    std::map<Ref, PressedHandler> m_handlers;
};

inline std::optional<HotKeyRegistrar::Ref> HotKeyRegistrar::installPressedHandler(PressedHandler handler)
{
    const Ref ref = nextRef();
    m_handlers.emplace(ref, std::move(handler));
    return ref;
}

inline void HotKeyRegistrar::removePressedHandler(Ref handler)
{
    m_handlers.erase(handler);
}

inline void HotKeyRegistrar::deliverPressed(Ref pressed)
{
    const auto handlers = m_handlers;
    for (const auto &[ref, handler] : handlers)
        handler(pressed);
}

} // namespace korvalt::platform
