#include "platform/x11/X11Workspace.h"

#include "platform/x11/X11Display.h"

#include <QByteArray>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace korvalt::platform::x11 {

namespace {

// The raw bytes of a window property of the given type and element size, or nothing.
std::optional<QByteArray> property(Display *connection, Window window, const char *name, Atom type, int format)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *value = nullptr;
    const Atom atom = XInternAtom(connection, name, False);
    const int status = XGetWindowProperty(
        connection, window, atom, 0, 1024, False, type, &actualType, &actualFormat, &count, &remaining, &value);
    std::optional<QByteArray> answer;
    if (status == Success && actualType == type && actualFormat == format && value) {
        // Xlib hands 32-bit elements as longs.
        const int elementSize = format == 32 ? int(sizeof(long)) : format / 8;
        answer = QByteArray(reinterpret_cast<const char *>(value), qsizetype(count) * elementSize);
    }
    if (value)
        XFree(value);
    return answer;
}

std::optional<unsigned long> cardinalProperty(Display *connection, Window window, const char *name, Atom type)
{
    const auto bytes = property(connection, window, name, type, 32);
    if (!bytes || bytes->size() < qsizetype(sizeof(long)))
        return std::nullopt;
    return *reinterpret_cast<const unsigned long *>(bytes->constData());
}

std::optional<QString> textProperty(Display *connection, Window window, const char *name)
{
    const auto bytes = property(connection, window, name, XInternAtom(connection, "UTF8_STRING", False), 8);
    if (!bytes || bytes->isEmpty())
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

std::optional<QString> windowClass(Display *connection, Window window)
{
    XClassHint hint {};
    if (!XGetClassHint(connection, window, &hint))
        return std::nullopt;
    std::optional<QString> answer;
    if (hint.res_class && *hint.res_class)
        answer = QString::fromLocal8Bit(hint.res_class);
    XFree(hint.res_name);
    XFree(hint.res_class);
    return answer;
}

std::optional<QString> applicationIdentifier(Display *connection, Window window)
{
    if (auto id = textProperty(connection, window, "_GTK_APPLICATION_ID"))
        return id;
    if (auto id = textProperty(connection, window, "_KDE_NET_WM_DESKTOP_FILE"))
        return id;
    return windowClass(connection, window);
}

} // namespace

std::optional<RunningApplication> X11Workspace::frontmostApplication()
{
    Display *connection = display();
    if (!connection)
        return std::nullopt;
    const auto active = cardinalProperty(connection, DefaultRootWindow(connection), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (!active || *active == None)
        return std::nullopt;
    const Window window = *active;
    RunningApplication application;
    application.window = window;
    application.applicationId = applicationIdentifier(connection, window);
    if (const auto pid = cardinalProperty(connection, window, "_NET_WM_PID", XA_CARDINAL))
        application.processIdentifier = qint64(*pid);
    return application;
}

bool X11Workspace::activate(const RunningApplication &application)
{
    Display *connection = display();
    if (!connection || application.window == 0)
        return false;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = application.window;
    event.xclient.message_type = XInternAtom(connection, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // the request comes from a pager-like tool: window managers honour it
    event.xclient.data.l[1] = CurrentTime;
    const Window root = DefaultRootWindow(connection);
    const bool sent = XSendEvent(connection, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(connection);
    return sent;
}

} // namespace korvalt::platform::x11
