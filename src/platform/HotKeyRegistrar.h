#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace korvalt::platform {

// System-wide hot keys, after the Carbon event manager: an application installs a handler for
// hot-key presses and registers key combinations; each press reaches the installed handlers on
// the main thread. Key codes are macOS virtual key codes; modifiers are Carbon masks (Command
// 0x100, Shift 0x200, Option 0x800, Control 0x1000).
class HotKeyRegistrar {
public:
    using Ref = std::uint64_t;

    struct HotKeyId {
        std::uint32_t signature; // four characters, big-endian
        std::uint32_t id;
        friend bool operator==(const HotKeyId &, const HotKeyId &) = default;
    };

    using PressedHandler = std::function<void(HotKeyId pressed)>;

    // Registration statuses; 0 is success.
    static constexpr int statusOk = 0;
    static constexpr int statusInvalidKey = -50; // the key code has no key on this keyboard
    static constexpr int statusHotKeyExists = -9878; // another application holds the combination
    static constexpr int statusUnavailable = -9870; // no hot-key service in this session

    virtual ~HotKeyRegistrar() = default;

    // Answers none when no handler could be installed.
    virtual std::optional<Ref> installPressedHandler(PressedHandler handler);
    virtual void removePressedHandler(Ref handler);

    // Answers a status; on success the registration's reference goes into *hotKey.
    virtual int registerHotKey(std::uint32_t keyCode, std::uint32_t carbonModifiers, HotKeyId id, Ref *hotKey) = 0;
    virtual void unregisterHotKey(Ref hotKey) = 0;

protected:
    // Runs every installed handler; a handler may install or remove handlers meanwhile.
    void deliverPressed(HotKeyId pressed);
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

inline void HotKeyRegistrar::deliverPressed(HotKeyId pressed)
{
    const auto handlers = m_handlers;
    for (const auto &[ref, handler] : handlers)
        handler(pressed);
}

} // namespace korvalt::platform
