#include "support/XTestKeyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <vector>

namespace korvalt::test {

XTestKeyboard::XTestKeyboard()
    : m_display(XOpenDisplay(nullptr))
{
}

XTestKeyboard::~XTestKeyboard()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void XTestKeyboard::press(unsigned keycode)
{
    send(keycode, true);
}

void XTestKeyboard::release(unsigned keycode)
{
    send(keycode, false);
}

void XTestKeyboard::chord(std::initializer_list<unsigned> keycodes)
{
    for (unsigned keycode : keycodes)
        press(keycode);
    const std::vector<unsigned> keys(keycodes);
    std::for_each(keys.rbegin(), keys.rend(), [this](unsigned keycode) { release(keycode); });
}

void XTestKeyboard::setLocked(unsigned modifiers, bool locked)
{
    XkbLockModifiers(m_display, XkbUseCoreKbd, modifiers, locked ? modifiers : 0);
    XSync(m_display, False);
}

void XTestKeyboard::send(unsigned keycode, bool down)
{
    XTestFakeKeyEvent(m_display, keycode, down ? True : False, CurrentTime);
    XSync(m_display, False);
}

} // namespace korvalt::test
