#pragma once

#include "platform/KeyEventTap.h"

#include <cstdint>
#include <memory>
#include <set>

class QSocketNotifier;
using Display = struct _XDisplay;

namespace korvalt::platform::x11 {

// A tap on the session's key-down stream through X Input 2 raw key events on the root window, read
// from a connection of its own. X11 lets a client watch every key but never hold one back from
// the application it is meant for, so this tap only observes: a swallow verdict has no effect.
class X11KeyEventTap : public KeyEventTap {
public:
    X11KeyEventTap(Display *display, int xiOpcode, int xkbEventBase, unsigned modifiers, Callback callback);
    ~X11KeyEventTap() override;

    X11KeyEventTap(const X11KeyEventTap &) = delete;
    X11KeyEventTap &operator=(const X11KeyEventTap &) = delete;

    bool attachToMainLoop() override;
    void detachFromMainLoop() override;
    void setEnabled(bool enabled) override;

private:
    void readEvents();
    void handleRawKey(int type, int xKeycode, int rawFlags);

    Display *m_display;
    int m_xiOpcode;
    int m_xkbEventBase;
    unsigned m_modifiers; // effective X modifiers, kept current by XKB state notices
    Callback m_callback;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_enabled = false;
    std::set<int> m_keysDown; // a press of a key already down is an auto-repeat
};

class X11KeyEventTapFactory : public KeyEventTapFactory {
public:
    bool tapsCanSwallow() const override { return false; }
    // Null when the display cannot be opened or lacks X Input 2.2 or XKB.
    std::unique_ptr<KeyEventTap> createKeyDownTap(KeyEventTap::Callback callback) override;
};

} // namespace korvalt::platform::x11
