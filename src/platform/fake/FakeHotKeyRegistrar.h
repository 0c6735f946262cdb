#pragma once

#include "platform/HotKeyRegistrar.h"

#include <set>
#include <utility>
#include <vector>

namespace korvalt::platform {

// In-memory hot-key service: records registrations and lets a test press combinations.
// Like the real service it refuses a combination already registered, by this or another client.
class FakeHotKeyRegistrar : public HotKeyRegistrar {
public:
    struct Registration {
        Ref ref;
        std::uint32_t keyCode;
        std::uint64_t modifierFlags;
    };

    // The highest virtual key code; beyond it no key exists and registration is refused.
    static constexpr std::uint32_t lastKeyCode = 0x7F;

    std::optional<Ref> installPressedHandler(PressedHandler handler) override;
    void removePressedHandler(Ref handler) override;
    Result registerHotKey(std::uint32_t keyCode, std::uint64_t modifierFlags) override;
    void unregisterHotKey(Ref hotKey) override;

    // A combination some other application holds.
    void takeByOtherClient(std::uint32_t keyCode, std::uint64_t modifierFlags);
    // Presses a combination; true when it was registered and the handlers ran.
    bool press(std::uint32_t keyCode, std::uint64_t modifierFlags);

    const std::vector<Registration> &registrations() const { return m_registrations; }
    std::size_t handlerCount() const { return m_handlers.size(); }

private:
    bool isTaken(std::uint32_t keyCode, std::uint64_t modifierFlags) const;

    std::set<Ref> m_handlers;
    std::vector<Registration> m_registrations;
    std::set<std::pair<std::uint32_t, std::uint64_t>> m_heldByOthers;
};

} // namespace korvalt::platform
