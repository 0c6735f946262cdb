#pragma once

#include <initializer_list>

using Display = struct _XDisplay;

namespace korvalt::test {

// Types on the test session's X server as a keyboard would, on a connection of its own.
// Key codes are X key codes. Every call returns once the server has processed it.
class XTestKeyboard {
public:
    XTestKeyboard();
    ~XTestKeyboard();
    XTestKeyboard(const XTestKeyboard &) = delete;
    XTestKeyboard &operator=(const XTestKeyboard &) = delete;

    bool isOpen() const { return m_display != nullptr; }

    void press(unsigned keycode);
    void release(unsigned keycode);
    // Presses the keys in order and releases them in reverse.
    void chord(std::initializer_list<unsigned> keycodes);
    // Locks or unlocks X modifiers (1 << 1 for Caps Lock, 1 << 4 for Num Lock).
    void setLocked(unsigned modifiers, bool locked);

private:
    void send(unsigned keycode, bool down);

    Display *m_display;
};

} // namespace korvalt::test
