// Against the real X server and window manager of the test session.
#include "platform/x11/X11DesktopMonitor.h"

#include "support/EventLoop.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace korvalt;

namespace {

// Asks the window manager for another desktop and waits until it has switched.
bool switchDesktop(int desktop)
{
    const QString number = QString::number(desktop);
    const auto current = [] {
        QProcess process;
        process.start(QStringLiteral("xdotool"), {QStringLiteral("get_desktop")});
        process.waitForFinished();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    };
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("set_desktop"), number}) == 0
        && test::processEventsUntil([&] { return current() == number; });
}

TEST(X11DesktopMonitor, ReportsEachSwitchOfVirtualDesktop)
{
    ASSERT_TRUE(switchDesktop(0));
    auto monitor = platform::x11::createDesktopMonitor();
    ASSERT_NE(monitor, nullptr);
    int switches = 0;
    monitor->setOnActiveSpaceChange([&] { ++switches; });

    ASSERT_TRUE(switchDesktop(1));
    EXPECT_TRUE(test::processEventsUntil([&] { return switches >= 1; }));
    ASSERT_TRUE(switchDesktop(0));
    EXPECT_TRUE(test::processEventsUntil([&] { return switches >= 2; }));
    EXPECT_EQ(switches, 2);
}

TEST(X11DesktopMonitor, SeesThatNoCompositingManagerRuns)
{
    auto monitor = platform::x11::createDesktopMonitor();
    ASSERT_NE(monitor, nullptr);
    EXPECT_FALSE(monitor->isCompositing()) << "the test session runs openbox alone";
}

} // namespace
