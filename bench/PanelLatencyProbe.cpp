// Measures the time from the panel hot key (Ctrl+Alt+V, typed through XTest) to the panel's window
// being mapped on the screen, and prints one line per press in microseconds. Between presses the
// panel is closed with the same key and the next press waits until it is gone.
// Usage: panel_latency_probe PRESSES

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

void typeHotKey(Display *display)
{
    const KeyCode keys[] = {
        XKeysymToKeycode(display, XK_Control_L), XKeysymToKeycode(display, XK_Alt_L), XKeysymToKeycode(display, XK_v)};
    for (KeyCode key : keys)
        XTestFakeKeyEvent(display, key, True, CurrentTime);
    for (int i = 2; i >= 0; --i)
        XTestFakeKeyEvent(display, keys[i], False, CurrentTime);
    XFlush(display);
}

// Waits for the next map (or unmap) of a top-level window; false after the limit.
bool waitFor(Display *display, int type, std::chrono::milliseconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == type)
                return true;
        }
        pollfd descriptor {ConnectionNumber(display), POLLIN, 0};
        poll(&descriptor, 1, 5);
    }
    return false;
}

// Drops the events that came before now (a tooltip or another window of the last opening), so
// that the next map counted is the panel's.
void forgetEarlierEvents(Display *display)
{
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const int presses = argc > 1 ? std::atoi(argv[1]) : 10;
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "panel_latency_probe: no X display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    int failures = 0;
    for (int press = 0; press < presses; ++press) {
        forgetEarlierEvents(display);
        typeHotKey(display);
        const Clock::time_point start = Clock::now();
        if (!waitFor(display, MapNotify, std::chrono::seconds(3))) {
            ++failures;
            continue;
        }
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
        std::printf("%lld\n", static_cast<long long>(elapsed.count()));
        std::fflush(stdout);
        // Let the fade in finish, close the panel and wait for it to go.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        typeHotKey(display);
        waitFor(display, UnmapNotify, std::chrono::seconds(3));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    XCloseDisplay(display);
    return failures == 0 ? 0 : 2;
}
