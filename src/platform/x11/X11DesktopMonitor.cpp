#include "platform/x11/X11DesktopMonitor.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>

Q_LOGGING_CATEGORY(lcDesktop, KORVALT_APP_ID ".Desktop")

namespace korvalt::platform::x11 {
namespace {

class X11DesktopMonitor : public DesktopMonitor {
public:
    explicit X11DesktopMonitor(Display *display)
        : m_display(display)
        , m_root(DefaultRootWindow(display))
        , m_currentDesktop(XInternAtom(display, "_NET_CURRENT_DESKTOP", False))
        , m_compositorSelection(XInternAtom(
              display, QByteArray("_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display))).constData(), False))
        , m_notifier(ConnectionNumber(display), QSocketNotifier::Read)
    {
        XSelectInput(m_display, m_root, PropertyChangeMask);
        m_lastDesktop = readCurrentDesktop();
        QObject::connect(&m_notifier, &QSocketNotifier::activated, [this] { drainEvents(); });
        XFlush(m_display);
    }

    ~X11DesktopMonitor() override { XCloseDisplay(m_display); }

    void setOnActiveSpaceChange(std::function<void()> handler) override { m_handler = std::move(handler); }

    // A compositing manager owns the screen's _NET_WM_CM_S<n> selection.
    bool isCompositing() const override { return XGetSelectionOwner(m_display, m_compositorSelection) != None; }

private:
    std::optional<unsigned long> readCurrentDesktop() const
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char *data = nullptr;
        const int status = XGetWindowProperty(
            m_display, m_root, m_currentDesktop, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining, &data);
        std::optional<unsigned long> desktop;
        if (status == Success && type == XA_CARDINAL && format == 32 && count == 1)
            desktop = *reinterpret_cast<unsigned long *>(data);
        if (data)
            XFree(data);
        return desktop;
    }

    void drainEvents()
    {
        bool desktopTouched = false;
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            desktopTouched
                = desktopTouched || (event.type == PropertyNotify && event.xproperty.atom == m_currentDesktop);
        }
        if (!desktopTouched)
            return;
        // Window managers rewrite the property on unrelated occasions; only a new value counts.
        const auto desktop = readCurrentDesktop();
        if (desktop == m_lastDesktop)
            return;
        m_lastDesktop = desktop;
        if (m_handler)
            m_handler();
    }

    Display *m_display;
    Window m_root;
    Atom m_currentDesktop;
    Atom m_compositorSelection;
    QSocketNotifier m_notifier;
    std::optional<unsigned long> m_lastDesktop;
    std::function<void()> m_handler;
};

} // namespace

std::unique_ptr<DesktopMonitor> createDesktopMonitor()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        qCWarning(lcDesktop, "Cannot open the X display; desktop switches will not close the panel");
        return nullptr;
    }
    return std::make_unique<X11DesktopMonitor>(display);
}

} // namespace korvalt::platform::x11
