#include "platform/x11/X11AccessibilityTrust.h"

#include "platform/x11/X11Display.h"

#include <X11/Xlib.h>

namespace korvalt::platform::x11 {

bool X11AccessibilityTrust::serverOffersXTest()
{
    Display *connection = display();
    int opcode = 0, event = 0, error = 0;
    return connection && XQueryExtension(connection, "XTEST", &opcode, &event, &error);
}

void X11AccessibilityTrust::explainMissingXTest()
{
    qCWarning(lcX11,
        "Automatic paste needs the X server's XTEST extension, which this display does not offer; "
        "paste by hand with Ctrl+V");
}

} // namespace korvalt::platform::x11
