#include "platform/x11/X11HotKeyRegistrar.h"

#include "platform/x11/KeyCodeMapping.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>

Q_LOGGING_CATEGORY(lcHotKey, KORVALT_APP_ID ".HotKey")

namespace korvalt::platform::x11 {

namespace {

// Lock modifiers a grab must ignore: every combination of them gets its own grab.
constexpr std::array<std::uint16_t, 4> lockVariants {
    0, XModifier::lock, XModifier::numLock, XModifier::lock | XModifier::numLock};
constexpr std::uint16_t significantModifiers
    = XModifier::shift | XModifier::control | XModifier::alt | XModifier::super;
constexpr std::uint8_t badAccess = 10;

HotKeyRegistrar::Result refusal(std::uint8_t keycode, std::uint16_t modifiers, std::uint8_t errorCode)
{
    const QString grab
        = QStringLiteral("the grab of X key code %1 with modifiers 0x%2").arg(keycode).arg(modifiers, 0, 16);
    if (errorCode == badAccess)
        return {HotKeyRegistrar::Outcome::AlreadyTaken, 0,
            grab + QStringLiteral(" is held by another X client (BadAccess)")};
    return {HotKeyRegistrar::Outcome::NoSuchKey, 0, grab + QStringLiteral(" failed with X error %1").arg(errorCode)};
}

} // namespace

X11HotKeyRegistrar::X11HotKeyRegistrar()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        qCWarning(lcHotKey, "No X11 connection: the global hot key is unavailable");
        return;
    }
    m_connection = x11->connection();
    if (Display *display = x11->display())
        m_root = DefaultRootWindow(display);
    else
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKeyRegistrar::~X11HotKeyRegistrar()
{
    if (!m_connection)
        return;
    QCoreApplication::instance()->removeNativeEventFilter(this);
    for (const Grab &grab : m_grabs)
        ungrab(grab.keycode, grab.modifiers);
}

HotKeyRegistrar::Result X11HotKeyRegistrar::registerHotKey(std::uint32_t keyCode, std::uint64_t modifierFlags)
{
    if (!m_connection)
        return {Outcome::NotAvailable, 0, QStringLiteral("no X11 connection")};
    const auto keycode = keyCode <= 0xFFFF ? xKeycodeForMacKeyCode(static_cast<std::uint16_t>(keyCode)) : std::nullopt;
    if (!keycode)
        return {Outcome::NoSuchKey, 0, QStringLiteral("no X key code for key code %1").arg(keyCode)};
    const auto modifiers = static_cast<std::uint16_t>(xModifiersForEventFlags(modifierFlags));
    const bool ours = std::any_of(m_grabs.begin(), m_grabs.end(),
        [&](const Grab &g) { return g.keycode == *keycode && g.modifiers == modifiers; });
    if (ours)
        return {Outcome::AlreadyTaken, 0, QStringLiteral("this application already grabs the combination")};

    std::array<xcb_void_cookie_t, lockVariants.size()> cookies {};
    for (std::size_t i = 0; i < lockVariants.size(); ++i)
        cookies[i] = xcb_grab_key_checked(
            m_connection, 1, m_root, modifiers | lockVariants[i], *keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    // Checked requests answer synchronously: another client's grab on the combination is BadAccess.
    std::optional<Result> refused;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            refused = refusal(*keycode, modifiers, error->error_code);
            std::free(error);
        }
    }
    if (refused) {
        ungrab(*keycode, modifiers);
        return *refused;
    }
    const Ref hotKey = nextRef();
    m_grabs.push_back({hotKey, *keycode, modifiers});
    return {Outcome::Registered, hotKey, {}};
}

void X11HotKeyRegistrar::unregisterHotKey(Ref hotKey)
{
    const auto found
        = std::find_if(m_grabs.begin(), m_grabs.end(), [hotKey](const Grab &g) { return g.ref == hotKey; });
    if (found == m_grabs.end())
        return;
    ungrab(found->keycode, found->modifiers);
    m_grabs.erase(found);
}

void X11HotKeyRegistrar::ungrab(std::uint8_t keycode, std::uint16_t modifiers)
{
    // Releases only this client's grabs; variants another client holds stay untouched. The round
    // trip makes the combination free for other clients by the time this returns.
    for (const std::uint16_t variant : lockVariants)
        xcb_ungrab_key(m_connection, keycode, m_root, modifiers | variant);
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

bool X11HotKeyRegistrar::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7F) != XCB_KEY_PRESS)
        return false;
    auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
    if (press->event != m_root)
        return false;
    const std::uint16_t modifiers = press->state & significantModifiers;
    const auto grab = std::find_if(m_grabs.begin(), m_grabs.end(),
        [&](const Grab &g) { return g.keycode == press->detail && g.modifiers == modifiers; });
    if (grab == m_grabs.end())
        return false;
    deliverPressed(grab->ref);
    return true;
}

} // namespace korvalt::platform::x11
