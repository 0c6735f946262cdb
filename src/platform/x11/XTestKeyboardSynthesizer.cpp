#include "platform/x11/XTestKeyboardSynthesizer.h"

#include "platform/x11/KeyCodeMapping.h"
#include "platform/x11/X11Display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace korvalt::platform::x11 {

namespace {

bool hasXTest(Display *connection)
{
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(connection, &event, &error, &major, &minor);
}

void releaseHeldModifiers(Display *connection)
{
    std::array<char, 32> pressed {};
    XQueryKeymap(connection, pressed.data());
    XModifierKeymap *modifiers = XGetModifierMapping(connection);
    if (!modifiers)
        return;
    for (int i = 0; i < 8 * modifiers->max_keypermod; ++i) {
        const KeyCode key = modifiers->modifiermap[i];
        if (key != 0 && (pressed[key / 8] & (1 << (key % 8))))
            XTestFakeKeyEvent(connection, key, False, CurrentTime);
    }
    XFreeModifiermap(modifiers);
}

std::vector<KeyCode> modifierKeysFor(Display *connection, std::uint64_t flags)
{
    std::vector<KeyCode> keys;
    for (const unsigned long keysym : modifierKeysymsForEventFlags(flags))
        if (const KeyCode key = XKeysymToKeycode(connection, keysym))
            keys.push_back(key);
    return keys;
}

} // namespace

bool XTestKeyboardSynthesizer::postKeystroke(std::uint16_t keyCode, std::uint64_t flags)
{
    Display *connection = display();
    const auto key = xKeycodeForMacKeyCode(keyCode);
    if (!connection || !key || !hasXTest(connection))
        return false;
    releaseHeldModifiers(connection);
    const std::vector<KeyCode> modifiers = modifierKeysFor(connection, flags);
    for (KeyCode modifier : modifiers)
        XTestFakeKeyEvent(connection, modifier, True, CurrentTime);
    XTestFakeKeyEvent(connection, *key, True, CurrentTime);
    XTestFakeKeyEvent(connection, *key, False, CurrentTime);
    std::for_each(modifiers.rbegin(), modifiers.rend(),
        [connection](KeyCode modifier) { XTestFakeKeyEvent(connection, modifier, False, CurrentTime); });
    XFlush(connection);
    return true;
}

} // namespace korvalt::platform::x11
