#include "platform/fake/FakeHotKeyRegistrar.h"

#include <algorithm>

namespace korvalt::platform {

std::optional<HotKeyRegistrar::Ref> FakeHotKeyRegistrar::installPressedHandler(PressedHandler handler)
{
    const auto ref = HotKeyRegistrar::installPressedHandler(std::move(handler));
    m_handlers.insert(*ref);
    return ref;
}

void FakeHotKeyRegistrar::removePressedHandler(Ref handler)
{
    HotKeyRegistrar::removePressedHandler(handler);
    m_handlers.erase(handler);
}

HotKeyRegistrar::Result FakeHotKeyRegistrar::registerHotKey(std::uint32_t keyCode, std::uint64_t modifierFlags)
{
    if (keyCode > lastKeyCode)
        return {Outcome::NoSuchKey, 0, QStringLiteral("no key for key code %1").arg(keyCode)};
    if (isTaken(keyCode, modifierFlags))
        return {Outcome::AlreadyTaken, 0, QStringLiteral("the combination is taken")};
    const Ref ref = nextRef();
    m_registrations.push_back({ref, keyCode, modifierFlags});
    return {Outcome::Registered, ref, {}};
}

void FakeHotKeyRegistrar::unregisterHotKey(Ref hotKey)
{
    std::erase_if(m_registrations, [hotKey](const Registration &r) { return r.ref == hotKey; });
}

void FakeHotKeyRegistrar::takeByOtherClient(std::uint32_t keyCode, std::uint64_t modifierFlags)
{
    m_heldByOthers.emplace(keyCode, modifierFlags);
}

bool FakeHotKeyRegistrar::press(std::uint32_t keyCode, std::uint64_t modifierFlags)
{
    const auto found = std::find_if(m_registrations.begin(), m_registrations.end(),
        [&](const Registration &r) { return r.keyCode == keyCode && r.modifierFlags == modifierFlags; });
    if (found == m_registrations.end())
        return false;
    deliverPressed(found->ref);
    return true;
}

bool FakeHotKeyRegistrar::isTaken(std::uint32_t keyCode, std::uint64_t modifierFlags) const
{
    return m_heldByOthers.contains({keyCode, modifierFlags})
        || std::any_of(m_registrations.begin(), m_registrations.end(),
            [&](const Registration &r) { return r.keyCode == keyCode && r.modifierFlags == modifierFlags; });
}

} // namespace korvalt::platform
