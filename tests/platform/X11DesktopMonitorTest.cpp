// Against the real X server and window manager of the test session.
#include "platform/x11/X11DesktopMonitor.h"

#include "support/EventLoop.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace korvalt;

namespace {

bool setDesktop(int desktop)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("set_desktop"), QString::number(desktop)}) == 0;
}

TEST(X11DesktopMonitor, ReportsEachSwitchOfVirtualDesktop)
{
    ASSERT_TRUE(setDesktop(0));
    auto monitor = platform::x11::createDesktopMonitor();
    ASSERT_NE(monitor, nullptr);
    int switches = 0;
    monitor->setOnActiveSpaceChange([&] { ++switches; });

    ASSERT_TRUE(setDesktop(1));
    EXPECT_TRUE(test::processEventsUntil([&] { return switches == 1; }));
    ASSERT_TRUE(setDesktop(0));
    EXPECT_TRUE(test::processEventsUntil([&] { return switches == 2; }));
}

TEST(X11DesktopMonitor, SeesThatNoCompositingManagerRuns)
{
    auto monitor = platform::x11::createDesktopMonitor();
    ASSERT_NE(monitor, nullptr);
    EXPECT_FALSE(monitor->isCompositing()) << "the test session runs openbox alone";
}

} // namespace
