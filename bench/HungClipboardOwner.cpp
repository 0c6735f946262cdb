// A clipboard owner that never answers: it takes the CLIPBOARD and leaves every request for its
// content unanswered, and claims it again with a new window every INTERVAL_MS, so that each claim
// is a new change for whoever watches the clipboard. Runs until it is ended.
// Usage: hung_clipboard_owner INTERVAL_MS

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>

int main(int argc, char **argv)
{
    const long interval = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 5500;
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "hung_clipboard_owner: no X display\n");
        return 1;
    }
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    Window previous = None;
    for (;;) {
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(display, clipboard, window, CurrentTime);
        if (previous != None)
            XDestroyWindow(display, previous);
        previous = window;
        XFlush(display);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(interval);
        while (std::chrono::steady_clock::now() < deadline) {
            // Requests are taken off the connection and dropped.
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
            }
            pollfd descriptor {ConnectionNumber(display), POLLIN, 0};
            poll(&descriptor, 1, 20);
        }
    }
}
