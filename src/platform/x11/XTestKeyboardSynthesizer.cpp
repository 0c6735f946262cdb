#include "platform/x11/XTestKeyboardSynthesizer.h"

#include "platform/x11/KeyCodeMapping.h"
#include "platform/x11/X11Display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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
    struct Modifier {
        std::uint64_t flag;
        KeySym key;
    };
    // Command is the Control key on Linux, Option is Alt, Control is Super.
    static constexpr std::array<Modifier, 4> table {{
        {EventFlags::command, XK_Control_L},
        {EventFlags::option, XK_Alt_L},
        {EventFlags::control, XK_Super_L},
        {EventFlags::shift, XK_Shift_L},
    }};
    std::vector<KeyCode> keys;
    for (const Modifier &modifier : table) {
        if (!(flags & modifier.flag))
            continue;
        if (const KeyCode key = XKeysymToKeycode(connection, modifier.key))
            keys.push_back(key);
    }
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
