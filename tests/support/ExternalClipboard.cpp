#include "ExternalClipboard.h"

#include <X11/Xlib.h>

namespace korvalt::test {

quint64 clipboardOwner()
{
    static Display *const connection = XOpenDisplay(nullptr);
    if (!connection)
        return 0;
    return XGetSelectionOwner(connection, XInternAtom(connection, "CLIPBOARD", False));
}

} // namespace korvalt::test
