#include "platform/x11/X11Display.h"

#include <X11/Xlib.h>

namespace korvalt::platform::x11 {

Q_LOGGING_CATEGORY(lcX11, KORVALT_APP_ID ".X11")

namespace {

int logProtocolError(Display *connection, XErrorEvent *error)
{
    // A window can vanish between two requests (a clipboard owner that quit, a window that closed):
    // on X11 that is normal, not a fault worth a line.
    if (error->error_code == BadWindow)
        return 0;
    char description[128] = {};
    XGetErrorText(connection, error->error_code, description, sizeof description);
    qCDebug(lcX11, "X request %d failed: %s", int(error->request_code), description);
    return 0;
}

} // namespace

Display *display()
{
    static Display *const connection = [] {
        Display *opened = XOpenDisplay(nullptr);
        if (!opened)
            qCWarning(lcX11, "Cannot connect to the X server");
        else
            XSetErrorHandler(logProtocolError);
        return opened;
    }();
    return connection;
}

} // namespace korvalt::platform::x11
