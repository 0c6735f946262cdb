#include "integration/GlobalCutInterceptor.h"

#include "core/NotificationCenter.h"
#include "platform/KeyboardSynthesizer.h"

namespace korvalt {

using platform::TapEvent;
using platform::TapVerdict;

GlobalCutInterceptor::GlobalCutInterceptor(
    CutInterceptorServices services, Shortcut shortcut, std::uint64_t shortcutFlags)
    : m_services(std::move(services))
    , m_shortcut(shortcut)
    , m_shortcutFlags(shortcutFlags)
{
}

GlobalCutInterceptor::~GlobalCutInterceptor()
{
    stop();
}

void GlobalCutInterceptor::setShortcut(const Shortcut &shortcut, std::uint64_t shortcutFlags)
{
    m_shortcut = shortcut;
    m_shortcutFlags = shortcutFlags;
}

void GlobalCutInterceptor::start()
{
    stop();
    // A tap that can only watch could never replace the key, yet would see every key of the session.
    if (!m_services.taps->tapsCanSwallow())
        return;
    auto tap = m_services.taps->createKeyDownTap([this](const TapEvent &event) { return handleTapEvent(event); });
    if (!tap) {
        NotificationCenter::defaultCenter().post(Notifications::cgEventTapCreationFailed);
        return;
    }
    if (!tap->attachToMainLoop())
        return;
    m_eventTap = std::move(tap);
    m_runLoopSource = true;
    m_eventTap->setEnabled(true);
}

void GlobalCutInterceptor::stop()
{
    if (m_runLoopSource)
        m_eventTap->detachFromMainLoop();
    m_runLoopSource = false;
    if (m_eventTap)
        m_eventTap->setEnabled(false);
    m_eventTap.reset();
    m_pendingEchoes = 0;
}

TapVerdict GlobalCutInterceptor::handleTapEvent(const TapEvent &event)
{
    switch (event.type) {
    case TapEvent::Type::disabledByTimeout:
        if (m_eventTap)
            m_eventTap->setEnabled(true);
        return TapVerdict::letThrough;
    case TapEvent::Type::disabledByUserInput:
        NotificationCenter::defaultCenter().post(Notifications::cgEventTapRevoked);
        return TapVerdict::letThrough;
    case TapEvent::Type::keyDown:
        return handleKeyDown(event);
    }
    return TapVerdict::letThrough;
}

TapVerdict GlobalCutInterceptor::handleKeyDown(const TapEvent &event)
{
    if (event.autoRepeat != 0 || !matchesShortcut(event.keyCode, event.flags))
        return TapVerdict::letThrough;
    if (m_pendingEchoes > 0) {
        --m_pendingEchoes;
        return TapVerdict::letThrough;
    }
    if (m_services.frontmostApplication() != finderIdentifier)
        return TapVerdict::letThrough;
    postKey(platform::EventFlags::command, copyKeyCode);
    postKey(platform::EventFlags::command, deleteKeyCode);
    return TapVerdict::swallow;
}

bool GlobalCutInterceptor::matchesShortcut(std::uint16_t keyCode, std::uint64_t flags) const
{
    return keyCode == m_shortcut.keyCode && (flags & comparedModifierMask) == m_shortcutFlags;
}

void GlobalCutInterceptor::postKey(std::uint64_t flags, std::uint16_t keyCode)
{
    // Counted before posting: the echo may come back before the post returns.
    const bool echoes = matchesShortcut(keyCode, flags);
    if (echoes)
        ++m_pendingEchoes;
    if (!m_services.keyboard->postKeystroke(keyCode, flags) && echoes && m_pendingEchoes > 0)
        --m_pendingEchoes;
}

} // namespace korvalt
