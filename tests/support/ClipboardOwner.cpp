// A separate process that owns the CLIPBOARD for tests.
//   korvalt_clipboard_owner serve TYPE VALUE [TYPE VALUE ...]   offers the given types
//   korvalt_clipboard_owner silent                              owns it and never answers
// Prints "ready" once it owns the selection and exits when it loses it (or after a minute).
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

namespace {

void announceReady()
{
    std::puts("ready");
    std::fflush(stdout);
}

int serve(QGuiApplication &app, int argc, char **argv)
{
    auto *data = new QMimeData;
    for (int i = 2; i + 1 < argc; i += 2)
        data->setData(QString::fromLocal8Bit(argv[i]), QByteArray(argv[i + 1]));
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data);
    QObject::connect(clipboard, &QClipboard::dataChanged, &app, [clipboard] {
        if (!clipboard->ownsClipboard())
            QCoreApplication::quit();
    });
    QTimer::singleShot(0, &app, announceReady);
    return app.exec();
}

// Takes the selection on a raw connection and leaves every conversion request unanswered.
int silent(QGuiApplication &app)
{
    Display *connection = XOpenDisplay(nullptr);
    if (!connection)
        return 1;
    const Window window = XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(connection, "CLIPBOARD", False);
    XSetSelectionOwner(connection, clipboard, window, CurrentTime);
    XFlush(connection);
    QSocketNotifier notifier(ConnectionNumber(connection), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [connection] {
        while (XPending(connection)) {
            XEvent event;
            XNextEvent(connection, &event);
            if (event.type == SelectionClear)
                QCoreApplication::quit();
        }
    });
    announceReady();
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    if (argc >= 2 && std::strcmp(argv[1], "silent") == 0)
        return silent(app);
    if (argc >= 4 && std::strcmp(argv[1], "serve") == 0)
        return serve(app, argc, argv);
    std::fputs("usage: korvalt_clipboard_owner serve TYPE VALUE [TYPE VALUE ...] | silent\n", stderr);
    return 2;
}
