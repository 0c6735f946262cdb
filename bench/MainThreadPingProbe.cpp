// Measures how long a program's main thread is held: it pings one of the program's windows
// (_NET_WM_PING, which Qt answers on its main thread) one ping at a time, 2 ms after each answer,
// for DURATION_MS or until SIGTERM or SIGINT, and prints the longest answer delay in microseconds.
// Usage: main_thread_ping_probe WINDOW_ID DURATION_MS

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t stopping = 0;

void stop(int)
{
    stopping = 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: main_thread_ping_probe WINDOW_ID DURATION_MS\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const auto duration = std::chrono::milliseconds(std::strtol(argv[2], nullptr, 10));
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "main_thread_ping_probe: no X display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    // Qt answers to the root window with the structure-notify mask.
    XSelectInput(display, root, StructureNotifyMask);
    XSync(display, False);
    struct sigaction action { };
    action.sa_handler = stop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    const Clock::time_point end = Clock::now() + duration;
    long serial = 1;
    long long longestUs = 0;
    while (!stopping && Clock::now() < end) {
        XEvent message {};
        message.xclient.type = ClientMessage;
        message.xclient.window = window;
        message.xclient.message_type = protocols;
        message.xclient.format = 32;
        message.xclient.data.l[0] = static_cast<long>(ping);
        message.xclient.data.l[1] = serial;
        message.xclient.data.l[2] = static_cast<long>(window);
        XSendEvent(display, window, False, NoEventMask, &message);
        XFlush(display);
        const Clock::time_point sent = Clock::now();
        bool answered = false;
        while (!answered && !stopping) {
            while (!answered && XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                answered = event.type == ClientMessage && event.xclient.message_type == protocols
                    && static_cast<Atom>(event.xclient.data.l[0]) == ping && event.xclient.data.l[1] == serial;
            }
            if (!answered) {
                pollfd descriptor {ConnectionNumber(display), POLLIN, 0};
                poll(&descriptor, 1, 100);
            }
        }
        if (!answered)
            break;
        const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent).count();
        longestUs = std::max<long long>(longestUs, delay);
        ++serial;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::printf("%lld\n", longestUs);
    XCloseDisplay(display);
    return 0;
}
