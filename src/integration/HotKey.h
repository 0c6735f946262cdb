#pragma once

#include "platform/HotKeyRegistrar.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace korvalt {

// One registration of the system-wide hot key. Dropping it unregisters the combination.
class HotKey {
public:
    // A registered hot key, or null when the registrar refuses the combination (logged with why).
    static std::unique_ptr<HotKey> create(platform::HotKeyRegistrar &registrar, std::uint32_t keyCode,
        std::uint64_t modifierFlags, std::function<void()> handler);
    ~HotKey();

    HotKey(const HotKey &) = delete;
    HotKey &operator=(const HotKey &) = delete;

private:
    HotKey(platform::HotKeyRegistrar &registrar, std::function<void()> handler);

    platform::HotKeyRegistrar &m_registrar;
    std::optional<platform::HotKeyRegistrar::Ref> m_hotKeyRef;
    std::optional<platform::HotKeyRegistrar::Ref> m_eventHandlerRef;
    std::function<void()> m_handler;
};

// Holds the single registered panel hot key.
struct GlobalHotkeyManager {
    std::unique_ptr<HotKey> hotKey;
};

} // namespace korvalt
