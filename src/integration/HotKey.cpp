#include "integration/HotKey.h"

#include <QLoggingCategory>

namespace korvalt {

namespace {
Q_LOGGING_CATEGORY(lcHotKey, KORVALT_APP_ID ".HotKey")
} // namespace

HotKey::HotKey(platform::HotKeyRegistrar &registrar, std::function<void()> handler)
    : m_registrar(registrar)
    , m_handler(std::move(handler))
{
}

std::unique_ptr<HotKey> HotKey::create(platform::HotKeyRegistrar &registrar, std::uint32_t keyCode,
    std::uint64_t modifierFlags, std::function<void()> handler)
{
    std::unique_ptr<HotKey> hotKey(new HotKey(registrar, std::move(handler)));
    // Every press runs the handler, whichever hot key it names: this process registers only one.
    hotKey->m_eventHandlerRef = registrar.installPressedHandler([key = hotKey.get()](auto) {
        if (key->m_handler)
            key->m_handler();
    });
    const auto registration = registrar.registerHotKey(keyCode, modifierFlags);
    if (registration.outcome != platform::HotKeyRegistrar::Outcome::Registered) {
        qCInfo(lcHotKey, "The hot key was refused: %s", qUtf8Printable(registration.error));
        return nullptr; // dropping the half-made hot key removes its handler
    }
    hotKey->m_hotKeyRef = registration.hotKey;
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
