#include "platform/x11/X11AccessibilityTrust.h"

#include "platform/x11/X11Display.h"

#include <X11/Xlib.h>

namespace korvalt::platform::x11 {

bool X11AccessibilityTrust::isProcessTrusted(bool prompt)
{
    Display *connection = display();
    int opcode = 0, event = 0, error = 0;
    const bool trusted = connection && XQueryExtension(connection, "XTEST", &opcode, &event, &error);
    if (!trusted && prompt)
        qCWarning(lcX11,
            "Automatic paste needs the X server's XTEST extension, which this display does not offer; "
            "paste by hand with Ctrl+V");
    return trusted;
}

} // namespace korvalt::platform::x11
