#include "platform/fake/FakeKeyEventTap.h"

#include <algorithm>

namespace korvalt::platform {

FakeKeyEventTap::FakeKeyEventTap(FakeKeyEventTapFactory &factory, Callback callback)
    : m_factory(factory)
    , m_callback(std::move(callback))
{
    m_factory.m_taps.push_back(this);
}

FakeKeyEventTap::~FakeKeyEventTap()
{
    std::erase(m_factory.m_taps, this);
}

bool FakeKeyEventTap::attachToMainLoop()
{
    if (m_factory.failSource)
        return false;
    m_attached = true;
    return true;
}

void FakeKeyEventTap::detachFromMainLoop()
{
    m_attached = false;
}

void FakeKeyEventTap::setEnabled(bool enabled)
{
    m_enabled = enabled;
}

std::unique_ptr<KeyEventTap> FakeKeyEventTapFactory::createKeyDownTap(KeyEventTap::Callback callback)
{
    if (failCreation)
        return nullptr;
    return std::make_unique<FakeKeyEventTap>(*this, std::move(callback));
}

TapVerdict FakeKeyEventTapFactory::deliver(const TapEvent &event)
{
    // Copied: a callback may install or remove taps.
    const auto taps = m_taps;
    for (FakeKeyEventTap *tap : taps) {
        if (std::find(m_taps.begin(), m_taps.end(), tap) == m_taps.end())
            continue;
        if (tap->isAttached() && tap->isEnabled() && tap->call(event) == TapVerdict::swallow && swallowing)
            return TapVerdict::swallow;
    }
    return TapVerdict::letThrough;
}

TapVerdict FakeKeyEventTapFactory::keyDown(std::uint16_t keyCode, std::uint64_t flags, std::int64_t autoRepeat)
{
    return deliver({TapEvent::Type::keyDown, keyCode, flags, autoRepeat});
}

void FakeKeyEventTapFactory::disableByTimeout()
{
    disableAll(TapEvent::Type::disabledByTimeout);
}

void FakeKeyEventTapFactory::disableByUserInput()
{
    disableAll(TapEvent::Type::disabledByUserInput);
}

std::size_t FakeKeyEventTapFactory::activeTapCount() const
{
    return std::count_if(m_taps.begin(), m_taps.end(), [](auto *tap) { return tap->isAttached() && tap->isEnabled(); });
}

void FakeKeyEventTapFactory::disableAll(TapEvent::Type reason)
{
    const auto taps = m_taps;
    for (FakeKeyEventTap *tap : taps) {
        if (!tap->isEnabled())
            continue;
        tap->setEnabled(false);
        tap->call({reason, 0, 0, 0});
    }
}

} // namespace korvalt::platform
