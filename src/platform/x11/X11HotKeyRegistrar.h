#pragma once

#include "platform/HotKeyRegistrar.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <vector>

struct xcb_connection_t;

namespace korvalt::platform::x11 {

// Hot keys as passive key grabs on the root window, made on the application's own X connection so
// that the presses arrive through Qt's event dispatch on the main thread. Each combination is
// grabbed with every Caps Lock / Num Lock variant, so it works whatever the lock state.
class X11HotKeyRegistrar : public HotKeyRegistrar, private QAbstractNativeEventFilter {
public:
    X11HotKeyRegistrar();
    ~X11HotKeyRegistrar() override;

    X11HotKeyRegistrar(const X11HotKeyRegistrar &) = delete;
    X11HotKeyRegistrar &operator=(const X11HotKeyRegistrar &) = delete;

    Result registerHotKey(std::uint32_t keyCode, std::uint64_t modifierFlags) override;
    void unregisterHotKey(Ref hotKey) override;

private:
    struct Grab {
        Ref ref;
        std::uint8_t keycode;
        std::uint16_t modifiers;
    };

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    void ungrab(std::uint8_t keycode, std::uint16_t modifiers);

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::vector<Grab> m_grabs;
};

} // namespace korvalt::platform::x11
