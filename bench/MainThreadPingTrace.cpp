// Traces how long a program's main thread is held: pings the first window of the process that
// takes _NET_WM_PING (answered from the toolkit's main thread), one ping at a time, about every
// millisecond. Prints one line per answer: the monotonic time the ping was sent and its round
// trip, both in microseconds, until stdin closes.
// Usage: main_thread_ping_trace PID

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long long micros(Clock::time_point time)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

std::vector<Atom> protocolsOf(Display *display, Window window)
{
    Atom *protocols = nullptr;
    int count = 0;
    std::vector<Atom> result;
    if (XGetWMProtocols(display, window, &protocols, &count) != 0) {
        result.assign(protocols, protocols + count);
        XFree(protocols);
    }
    return result;
}

long pidOf(Display *display, Window window)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &data)
            == Success
        && data && items == 1)
        pid = static_cast<long>(*reinterpret_cast<unsigned long *>(data));
    if (data)
        XFree(data);
    return pid;
}

// The first window of the process, anywhere in the tree, that takes pings.
Window findPingable(Display *display, Window parent, long pid, Atom ping)
{
    Window root = 0;
    Window parentOut = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &parentOut, &children, &count) == 0)
        return None;
    Window found = None;
    for (unsigned int i = 0; i < count && found == None; ++i) {
        if (pidOf(display, children[i]) == pid) {
            for (Atom protocol : protocolsOf(display, children[i])) {
                if (protocol == ping)
                    found = children[i];
            }
        }
        if (found == None)
            found = findPingable(display, children[i], pid, ping);
    }
    if (children)
        XFree(children);
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: main_thread_ping_trace PID\n");
        return 2;
    }
    const long pid = std::atol(argv[1]);
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "main_thread_ping_trace: no X display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    const Window target = findPingable(display, root, pid, ping);
    if (target == None) {
        std::fprintf(stderr, "main_thread_ping_trace: no window of %ld takes pings\n", pid);
        return 1;
    }
    // The answer goes to the root window for whoever listens there.
    XSelectInput(display, root, SubstructureNotifyMask | StructureNotifyMask);
    XSync(display, False);

    unsigned long serial = 0;
    for (;;) {
        pollfd input {STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, 0) > 0)
            break; // stdin closed or written: stop
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(ping);
        event.xclient.data.l[1] = static_cast<long>(++serial);
        event.xclient.data.l[2] = static_cast<long>(target);
        const Clock::time_point sent = Clock::now();
        XSendEvent(display, target, False, NoEventMask, &event);
        XFlush(display);
        bool answered = false;
        while (!answered) {
            while (!answered && XPending(display) > 0) {
                XEvent reply;
                XNextEvent(display, &reply);
                answered = reply.type == ClientMessage && reply.xclient.message_type == protocols
                    && static_cast<Atom>(reply.xclient.data.l[0]) == ping
                    && static_cast<unsigned long>(reply.xclient.data.l[1]) == serial;
            }
            if (answered)
                break;
            pollfd descriptors[] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
            poll(descriptors, 2, 100);
            if (descriptors[1].revents != 0)
                return 0;
        }
        const Clock::time_point back = Clock::now();
        std::printf("%lld %lld\n", micros(sent), micros(back) - micros(sent));
        std::fflush(stdout);
        usleep(1000);
    }
    return 0;
}
