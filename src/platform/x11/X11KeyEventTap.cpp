#include "platform/x11/X11KeyEventTap.h"

#include "platform/x11/KeyCodeMapping.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

Q_LOGGING_CATEGORY(lcKeyTap, KORVALT_APP_ID ".KeyEventTap")

namespace korvalt::platform::x11 {

X11KeyEventTap::X11KeyEventTap(Display *display, int xiOpcode, int xkbEventBase, unsigned modifiers, Callback callback)
    : m_display(display)
    , m_xiOpcode(xiOpcode)
    , m_xkbEventBase(xkbEventBase)
    , m_modifiers(modifiers)
    , m_callback(std::move(callback))
{
}

X11KeyEventTap::~X11KeyEventTap()
{
    m_notifier.reset();
    XCloseDisplay(m_display);
}

bool X11KeyEventTap::attachToMainLoop()
{
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readEvents(); });
    // Replies read while setting up may have queued events the socket will not signal again.
    readEvents();
    return true;
}

void X11KeyEventTap::detachFromMainLoop()
{
    m_notifier.reset();
}

void X11KeyEventTap::setEnabled(bool enabled)
{
    // Keys pressed before the switch are judged by the state before it: the round trip brings in
    // every event the server generated until now.
    XSync(m_display, False);
    readEvents();
    m_enabled = enabled;
}

void X11KeyEventTap::readEvents()
{
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == m_xkbEventBase) {
            const auto &xkb = reinterpret_cast<const XkbEvent &>(event);
            if (xkb.any.xkb_type == XkbStateNotify)
                m_modifiers = xkb.state.mods;
            continue;
        }
        XGenericEventCookie *cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != m_xiOpcode || !XGetEventData(m_display, cookie))
            continue;
        if (cookie->evtype == XI_RawKeyPress || cookie->evtype == XI_RawKeyRelease) {
            const auto *raw = static_cast<const XIRawEvent *>(cookie->data);
            handleRawKey(cookie->evtype, raw->detail, raw->flags);
        }
        XFreeEventData(m_display, cookie);
    }
}

void X11KeyEventTap::handleRawKey(int type, int xKeycode, int rawFlags)
{
    if (type == XI_RawKeyRelease) {
        m_keysDown.erase(xKeycode);
        return;
    }
    const bool repeat = !m_keysDown.insert(xKeycode).second || (rawFlags & XIKeyRepeat);
    if (!m_enabled || xKeycode < 0 || xKeycode > 255)
        return;
    const auto keyCode = macKeyCodeForXKeycode(static_cast<std::uint8_t>(xKeycode));
    if (!keyCode)
        return; // a key without a macOS position can match no shortcut
    m_callback({TapEvent::Type::keyDown, *keyCode, eventFlagsForXModifiers(m_modifiers), repeat ? 1 : 0});
}

std::unique_ptr<KeyEventTap> X11KeyEventTapFactory::createKeyDownTap(KeyEventTap::Callback callback)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        qCWarning(lcKeyTap, "Cannot open the X display for the key event tap");
        return nullptr;
    }
    int xiOpcode = 0, eventBase = 0, errorBase = 0;
    int major = 2, minor = 2;
    const bool hasXi = XQueryExtension(display, "XInputExtension", &xiOpcode, &eventBase, &errorBase)
        && XIQueryVersion(display, &major, &minor) == Success;
    int xkbOpcode = 0, xkbEventBase = 0, xkbErrorBase = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    const bool hasXkb = XkbQueryExtension(display, &xkbOpcode, &xkbEventBase, &xkbErrorBase, &xkbMajor, &xkbMinor);
    if (!hasXi || !hasXkb) {
        qCWarning(lcKeyTap, "The X server lacks X Input 2.2 or XKB: no key event tap");
        XCloseDisplay(display);
        return nullptr;
    }

    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask {XIAllMasterDevices, sizeof(bits), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbModifierStateMask, XkbModifierStateMask);
    XkbStateRec state {};
    XkbGetState(display, XkbUseCoreKbd, &state);
    XFlush(display);
    return std::make_unique<X11KeyEventTap>(display, xiOpcode, xkbEventBase, state.mods, std::move(callback));
}

} // namespace korvalt::platform::x11
