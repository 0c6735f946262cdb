// Another X client for tests, in a process of its own (so with its own process identifier).
//   korvalt_x11_peer serve TYPE VALUE [TYPE VALUE ...]   owns the CLIPBOARD, offering the given types
//   korvalt_x11_peer silent                              owns the CLIPBOARD and never answers; prints
//                                                        "request" for each request it leaves so
//   korvalt_x11_peer slow DELAY_MS FILLERS TYPE VALUE    owns the CLIPBOARD, offering TYPE and FILLERS
//                                                        made-up types, and answers DELAY_MS late
//   korvalt_x11_peer window APPLICATION_ID [nopid]       a text field window; prints "text:" lines
// Prints "ready" when set up. An owner exits when it loses the selection; every mode after a minute.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

void announceReady()
{
    std::puts("ready");
    std::fflush(stdout);
}

int serve(QApplication &app, int argc, char **argv)
{
    auto *data = new QMimeData;
    for (int i = 2; i + 1 < argc; i += 2)
        data->setData(QString::fromLocal8Bit(argv[i]), QByteArray(argv[i + 1]));
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->setMimeData(data);
    QObject::connect(clipboard, &QClipboard::dataChanged, &app, [clipboard] {
        if (!clipboard->ownsClipboard())
            QCoreApplication::quit();
    });
    QTimer::singleShot(0, &app, announceReady);
    return app.exec();
}

// Takes the selection on a raw connection and leaves every conversion request unanswered.
int silent(QApplication &app)
{
    Display *connection = XOpenDisplay(nullptr);
    if (!connection)
        return 1;
    const Window window = XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(connection, "CLIPBOARD", False);
    XSetSelectionOwner(connection, clipboard, window, CurrentTime);
    XFlush(connection);
    const auto drain = [connection] {
        while (XPending(connection)) {
            XEvent event;
            XNextEvent(connection, &event);
            if (event.type == SelectionClear) {
                QCoreApplication::quit();
            } else if (event.type == SelectionRequest) {
                std::puts("request"); // and no answer
                std::fflush(stdout);
            }
        }
    };
    QSocketNotifier notifier(ConnectionNumber(connection), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, drain);
    drain(); // see slow()
    announceReady();
    return app.exec();
}

// Owns the selection on a raw connection and answers every request the given time after it came:
// the offered types first, then the made-up ones, whose requests it refuses.
int slow(QApplication &app, int delayMs, int fillers, const char *type, const char *value)
{
    Display *connection = XOpenDisplay(nullptr);
    if (!connection)
        return 1;
    const Window window = XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(connection, "CLIPBOARD", False);
    const Atom targets = XInternAtom(connection, "TARGETS", False);
    const Atom offered = XInternAtom(connection, type, False);
    std::vector<Atom> offers {offered, targets};
    std::vector<std::string> names;
    names.reserve(size_t(fillers));
    for (int i = 0; i < fillers; ++i)
        names.push_back("application/x-korvalt-filler-" + std::to_string(i));
    std::vector<char *> pointers;
    pointers.reserve(names.size());
    for (std::string &name : names)
        pointers.push_back(name.data());
    std::vector<Atom> made(names.size());
    if (!names.empty())
        XInternAtoms(connection, pointers.data(), int(pointers.size()), False, made.data());
    offers.insert(offers.end(), made.begin(), made.end());
    XSetSelectionOwner(connection, clipboard, window, CurrentTime);
    XFlush(connection);

    const auto answer = [=](XSelectionRequestEvent request) {
        XSelectionEvent reply {};
        reply.type = SelectionNotify;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = request.property;
        if (request.target == targets) {
            XChangeProperty(connection, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                reinterpret_cast<const unsigned char *>(offers.data()), int(offers.size()));
        } else if (request.target == offered) {
            XChangeProperty(connection, request.requestor, request.property, offered, 8, PropModeReplace,
                reinterpret_cast<const unsigned char *>(value), int(std::strlen(value)));
        } else {
            reply.property = None;
        }
        XSendEvent(connection, request.requestor, False, 0, reinterpret_cast<XEvent *>(&reply));
        XFlush(connection);
    };
    // Xlib may take events off the socket while it flushes, so every turn empties its queue, and
    // so does the first: a request that came while this set up can be in the queue already, where
    // no notifier sees it.
    std::function<void()> drain = [&] {
        while (XPending(connection)) {
            XEvent event;
            XNextEvent(connection, &event);
            if (event.type == SelectionClear) {
                QCoreApplication::quit();
            } else if (event.type == SelectionRequest) {
                QTimer::singleShot(delayMs, [&drain, answer, request = event.xselectionrequest] {
                    answer(request);
                    drain();
                });
            }
        }
    };
    QSocketNotifier notifier(ConnectionNumber(connection), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&drain] { drain(); });
    drain();
    announceReady();
    return app.exec();
}

// A window whose application identifier is set, reporting every text it receives; without a
// process id when asked, as some clients' windows are. Ready once it is the active window.
int window(QApplication &app, const char *applicationId, bool withoutProcessId)
{
    QLineEdit field;
    field.resize(320, 40);
    field.show();
    Display *connection = XOpenDisplay(nullptr);
    XChangeProperty(connection, field.winId(), XInternAtom(connection, "_GTK_APPLICATION_ID", False),
        XInternAtom(connection, "UTF8_STRING", False), 8, PropModeReplace,
        reinterpret_cast<const unsigned char *>(applicationId), int(std::strlen(applicationId)));
    if (withoutProcessId)
        XDeleteProperty(connection, field.winId(), XInternAtom(connection, "_NET_WM_PID", False));
    XCloseDisplay(connection);
    field.activateWindow();
    QObject::connect(&field, &QLineEdit::textChanged, [](const QString &text) {
        std::printf("text:%s\n", text.toUtf8().constData());
        std::fflush(stdout);
    });
    // Ready once the window is active. Its own activation request goes out when the window is
    // mapped, which on a loaded machine can be after the window manager has focused it on its
    // own; a request still on its way would take the focus back from the window a test
    // activates next.
    QObject::connect(&app, &QGuiApplication::focusWindowChanged, &field, [&field, announced = false]() mutable {
        if (!announced && field.isActiveWindow()) {
            announced = true;
            announceReady();
        }
    });
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    if (argc >= 2 && std::strcmp(argv[1], "silent") == 0)
        return silent(app);
    if (argc >= 4 && std::strcmp(argv[1], "serve") == 0)
        return serve(app, argc, argv);
    if (argc == 6 && std::strcmp(argv[1], "slow") == 0)
        return slow(app, std::atoi(argv[2]), std::atoi(argv[3]), argv[4], argv[5]);
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "window") == 0)
        return window(app, argv[2], argc == 4 && std::strcmp(argv[3], "nopid") == 0);
    std::fputs("usage: korvalt_x11_peer serve TYPE VALUE [TYPE VALUE ...] | silent | slow DELAY_MS FILLERS TYPE VALUE"
               " | window APPLICATION_ID [nopid]\n",
        stderr);
    return 2;
}
