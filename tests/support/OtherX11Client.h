#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

namespace korvalt::test {

// Another X client on the test session's server, for holding key combinations that the
// application under test then cannot take. Its grabs end with it.
class OtherX11Client {
public:
    OtherX11Client()
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root)
    {
    }
    ~OtherX11Client() { xcb_disconnect(m_connection); }
    OtherX11Client(const OtherX11Client &) = delete;
    OtherX11Client &operator=(const OtherX11Client &) = delete;

    // True when the server granted the grab of the X key code with exactly these modifiers.
    bool grab(std::uint8_t keycode, std::uint16_t modifiers)
    {
        const auto cookie = xcb_grab_key_checked(
            m_connection, 1, m_root, modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t *error = xcb_request_check(m_connection, cookie);
        std::free(error);
        return error == nullptr;
    }

    // True when this client could take the whole keyboard now, that is when no other client holds
    // it; the keyboard is given back before this returns.
    bool canGrabKeyboard()
    {
        const auto cookie
            = xcb_grab_keyboard(m_connection, 0, m_root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_grab_keyboard_reply_t *reply = xcb_grab_keyboard_reply(m_connection, cookie, nullptr);
        const bool granted = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        if (granted) {
            // A round trip: the server has let go before anyone else asks for the keyboard.
            xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
            std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        }
        return granted;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root;
};

} // namespace korvalt::test
