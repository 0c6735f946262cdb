#include "platform/x11/X11Workspace.h"
#include "platform/x11/X11AccessibilityTrust.h"
#include "platform/x11/XTestKeyboardSynthesizer.h"

#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// Last: the X headers define macros (None, Bool) that clash with the test framework.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace korvalt::platform;
using korvalt::test::processEventsUntil;

namespace {

// A test window of this process, brought forward by the window manager.
std::unique_ptr<QLineEdit> showWindow(const QString &title)
{
    auto window = std::make_unique<QLineEdit>();
    window->setWindowTitle(title);
    window->resize(300, 40);
    window->show();
    window->activateWindow();
    return window;
}

void setUtf8Property(QWidget &window, const char *name, const QByteArray &value)
{
    Display *connection = XOpenDisplay(nullptr);
    XChangeProperty(connection, window.winId(), XInternAtom(connection, name, False),
        XInternAtom(connection, "UTF8_STRING", False), 8, PropModeReplace,
        reinterpret_cast<const unsigned char *>(value.constData()), int(value.size()));
    XCloseDisplay(connection);
}

bool isFrontmost(x11::X11Workspace &workspace, const QWidget &window)
{
    const auto front = workspace.frontmostApplication();
    return front && front->window == window.winId();
}

TEST(X11Workspace, FrontmostIsTheActiveWindowsApplication)
{
    x11::X11Workspace workspace;
    auto window = showWindow(QStringLiteral("frontmost"));
    ASSERT_TRUE(processEventsUntil([&] { return isFrontmost(workspace, *window); }));
    const auto front = workspace.frontmostApplication();
    EXPECT_EQ(front->processIdentifier, QCoreApplication::applicationPid());
    // Without the desktop hints the identifier is the WM_CLASS class.
    ASSERT_TRUE(front->applicationId);
    EXPECT_FALSE(front->applicationId->isEmpty());

    setUtf8Property(*window, "_KDE_NET_WM_DESKTOP_FILE", "org.example.Desktop");
    EXPECT_EQ(workspace.frontmostApplication()->applicationId, QStringLiteral("org.example.Desktop"));
    setUtf8Property(*window, "_GTK_APPLICATION_ID", "org.example.Gtk");
    EXPECT_EQ(workspace.frontmostApplication()->applicationId, QStringLiteral("org.example.Gtk"));
}

TEST(X11Workspace, ActivationBringsTheWindowForward)
{
    x11::X11Workspace workspace;
    auto first = showWindow(QStringLiteral("first"));
    ASSERT_TRUE(processEventsUntil([&] { return isFrontmost(workspace, *first); }));
    const auto firstApplication = workspace.frontmostApplication();
    auto second = showWindow(QStringLiteral("second"));
    ASSERT_TRUE(processEventsUntil([&] { return isFrontmost(workspace, *second); }));

    ASSERT_TRUE(workspace.activate(*firstApplication));
    EXPECT_TRUE(processEventsUntil([&] { return isFrontmost(workspace, *first); }));
    EXPECT_FALSE(workspace.activate(RunningApplication {}));
}

TEST(X11AccessibilityTrust, TheTestServerOffersXTest)
{
    x11::X11AccessibilityTrust trust;
    EXPECT_TRUE(trust.serverOffersXTest());
}

class XTestKeyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = showWindow(QStringLiteral("keys"));
        ASSERT_TRUE(processEventsUntil([&] { return isFrontmost(workspace, *window) && window->hasFocus(); }));
    }

    // Posts a keystroke and waits until the window has seen `expected`.
    void postAndExpect(std::uint16_t keyCode, std::uint64_t flags, const QString &expected)
    {
        window->clear();
        ASSERT_TRUE(synthesizer.postKeystroke(keyCode, flags));
        EXPECT_TRUE(processEventsUntil([&] { return window->text() == expected; })) << qPrintable(window->text());
    }

    x11::X11Workspace workspace;
    x11::XTestKeyboardSynthesizer synthesizer;
    std::unique_ptr<QLineEdit> window;
};

TEST_F(XTestKeyboard, KeysArriveByPositionWithTheirFlags)
{
    postAndExpect(0, 0, QStringLiteral("a")); // the A position
    postAndExpect(9, 0x20000, QStringLiteral("V")); // Shift
}

TEST_F(XTestKeyboard, HeldModifiersDoNotReachTheKeystroke)
{
    Display *connection = XOpenDisplay(nullptr);
    const KeyCode shift = XKeysymToKeycode(connection, XStringToKeysym("Shift_L"));
    XTestFakeKeyEvent(connection, shift, True, CurrentTime);
    XSync(connection, False); // held down before the keystroke is posted from another connection
    postAndExpect(0, 0, QStringLiteral("a"));
    // Nothing presses the user's modifier again.
    char keys[32] = {};
    XQueryKeymap(connection, keys);
    EXPECT_FALSE(keys[shift / 8] & (1 << (shift % 8)));
    XCloseDisplay(connection);
}

TEST(XTestKeyboardSynthesizer, UnknownKeyCodeIsRefused)
{
    x11::XTestKeyboardSynthesizer synthesizer;
    EXPECT_FALSE(synthesizer.postKeystroke(10, 0));
}

} // namespace
