#include "integration/HotKey.h"

namespace korvalt {

HotKey::HotKey(platform::HotKeyRegistrar &registrar, std::function<void()> handler)
    : m_registrar(registrar)
    , m_handler(std::move(handler))
{
}

std::unique_ptr<HotKey> HotKey::create(platform::HotKeyRegistrar &registrar, std::uint32_t keyCode,
    std::uint32_t carbonModifiers, std::function<void()> handler)
{
    std::unique_ptr<HotKey> hotKey(new HotKey(registrar, std::move(handler)));
    // Every press runs the handler, whichever hot key it names: this process registers only one.
    hotKey->m_eventHandlerRef = registrar.installPressedHandler([key = hotKey.get()](auto) {
        if (key->m_handler)
            key->m_handler();
    });
    platform::HotKeyRegistrar::Ref ref = 0;
    if (registrar.registerHotKey(keyCode, carbonModifiers, identity, &ref) != platform::HotKeyRegistrar::statusOk)
        return nullptr; // dropping the half-made hot key removes its handler
    hotKey->m_hotKeyRef = ref;
    return hotKey;
}

HotKey::~HotKey()
{
    if (m_hotKeyRef)
        m_registrar.unregisterHotKey(*m_hotKeyRef);
    if (m_eventHandlerRef)
        m_registrar.removePressedHandler(*m_eventHandlerRef);
}

} // namespace korvalt
