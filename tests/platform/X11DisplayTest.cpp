// The backends' own X connection on the test session's X server: which protocol errors are logged.

#include "platform/x11/X11Display.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

// Last: the X headers define macros that clash with the test framework.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace korvalt::platform::x11;

namespace {

// A window id that named a real window a moment ago, as a clipboard owner's does after it quit.
Window vanishedWindow(Display *connection)
{
    const Window window = XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(connection, window);
    XSync(connection, False);
    return window;
}

TEST(X11DisplayErrors, VanishedWindowIsNotLoggedButOtherFailuresAre)
{
    Display *connection = display();
    ASSERT_NE(connection, nullptr);
    korvalt::test::LogCapture log(lcX11().categoryName());

    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *value = nullptr;
    XGetWindowProperty(connection, vanishedWindow(connection), XA_WM_NAME, 0, 1, False, AnyPropertyType, &type, &format,
        &count, &remaining, &value);
    XSync(connection, False);
    EXPECT_TRUE(log.lines().isEmpty());

    char *name = XGetAtomName(connection, Atom(0x7ffffff0)); // no such atom
    XFree(name);
    XSync(connection, False);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().message.contains(QLatin1String("BadAtom")))
        << log.lines().first().message.toStdString();
}

} // namespace
