// A clipboard owner that measures how soon a watcher reacts to it. It takes the CLIPBOARD COUNT
// times, SPACING_MS apart plus a random share of a quarter second (so that the claims fall at every
// phase of a quarter-second poll), each time with a new text (offered as UTF8_STRING and as
// text/plain;charset=utf-8), and answers every request at once. For each claim it prints one line:
// the claim's moment (the X server has processed it) and the moment of its first request for the
// content or for the offered types, both in nanoseconds of CLOCK_MONOTONIC; -1 when none came.
// Usage: clipboard_owner_probe COUNT SPACING_MS

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <random>
#include <string>

namespace {

long long monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Atoms {
    Atom clipboard, targets, utf8, plain;
};

void answer(Display *display, const Atoms &atoms, const XSelectionRequestEvent &request, const std::string &text)
{
    XSelectionEvent reply {};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = request.property != None ? request.property : request.target;
    if (request.target == atoms.targets) {
        const Atom offered[] = {atoms.targets, atoms.utf8, atoms.plain};
        XChangeProperty(display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<const unsigned char *>(offered), 3);
    } else if (request.target == atoms.utf8 || request.target == atoms.plain) {
        XChangeProperty(display, request.requestor, reply.property, request.target, 8, PropModeReplace,
            reinterpret_cast<const unsigned char *>(text.data()), static_cast<int>(text.size()));
    } else {
        reply.property = None;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent *>(&reply));
    XFlush(display);
}

} // namespace

int main(int argc, char **argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 200;
    const long spacingMs = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 500;
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "clipboard_owner_probe: no X display\n");
        return 1;
    }
    const Atoms atoms {XInternAtom(display, "CLIPBOARD", False), XInternAtom(display, "TARGETS", False),
        XInternAtom(display, "UTF8_STRING", False), XInternAtom(display, "text/plain;charset=utf-8", False)};
    // Two windows in turn, so every claim is a change of owner.
    const Window windows[] = {XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0),
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)};
    std::mt19937 random(42);
    std::uniform_int_distribution<long> jitterMs(0, 249);
    for (int copy = 0; copy < count; ++copy) {
        const std::string text = "owner probe copy " + std::to_string(copy) + " " + std::to_string(monotonicNs());
        XSetSelectionOwner(display, atoms.clipboard, windows[copy % 2], CurrentTime);
        XSync(display, False);
        const long long claimed = monotonicNs();
        long long firstRequest = -1;
        const long long next = claimed + (spacingMs + jitterMs(random)) * 1000000LL;
        while (monotonicNs() < next) {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != SelectionRequest)
                    continue;
                if (firstRequest < 0)
                    firstRequest = monotonicNs();
                answer(display, atoms, event.xselectionrequest, text);
            }
            pollfd descriptor {ConnectionNumber(display), POLLIN, 0};
            const long long left = (next - monotonicNs()) / 1000000LL;
            poll(&descriptor, 1, static_cast<int>(left > 0 ? left : 0));
        }
        std::printf("%lld %lld\n", claimed, firstRequest);
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}
