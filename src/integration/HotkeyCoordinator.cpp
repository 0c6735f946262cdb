#include "integration/HotkeyCoordinator.h"

#include "core/MainQueue.h"

#include <QPointer>

namespace korvalt {

HotkeyCoordinator::HotkeyCoordinator(platform::HotKeyRegistrar &registrar, CutInterceptorServices cutServices,
    std::function<void()> onToggle, QObject *parent)
    : QObject(parent)
    , m_registrar(registrar)
    , m_cutServices(std::move(cutServices))
    , m_onToggle(std::move(onToggle))
{
}

HotkeyCoordinator::~HotkeyCoordinator() = default;

bool HotkeyCoordinator::registerToggle(const Shortcut &shortcut)
{
    m_manager.hotKey.reset();
    QPointer<HotkeyCoordinator> self(this);
    m_manager.hotKey = HotKey::create(m_registrar, shortcut.keyCode, eventFlags(shortcut.modifiers), [self] {
        if (self)
            self->fireToggle();
    });
    return m_manager.hotKey != nullptr;
}

void HotkeyCoordinator::unregisterToggle()
{
    m_manager.hotKey.reset();
}

void HotkeyCoordinator::fireToggle()
{
    runOnMain([self = QPointer<HotkeyCoordinator>(this)] {
        if (self && self->m_onToggle)
            self->m_onToggle();
    });
}

void HotkeyCoordinator::configureCut(const Shortcut &shortcut, bool enabled)
{
    const std::uint64_t flags = eventFlags(shortcut.modifiers);
    if (!m_cutInterceptor) {
        if (!enabled)
            return;
        m_cutInterceptor = std::make_unique<GlobalCutInterceptor>(m_cutServices, shortcut, flags);
        m_cutInterceptor->start();
        return;
    }
    m_cutInterceptor->setShortcut(shortcut, flags);
    if (enabled)
        m_cutInterceptor->start();
    else
        m_cutInterceptor->stop();
}

void HotkeyCoordinator::setCutInterceptor(std::unique_ptr<GlobalCutInterceptor> interceptor)
{
    m_cutInterceptor = std::move(interceptor);
}

} // namespace korvalt
