// One behaviour contract for the desktop monitor: the fake that the panel tests stand on reports
// switches of virtual desktop as the X11 monitor does.

#include "platform/fake/FakeDesktopMonitor.h"
#include "platform/x11/X11DesktopMonitor.h"

#include "ContractBackend.h"
#include "support/EventLoop.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace korvalt::platform {
namespace {

// A monitor and a way to switch the virtual desktop.
class DesktopRig {
public:
    virtual ~DesktopRig() = default;
    virtual DesktopMonitor &monitor() = 0;
    // Switches to the desktop; false when the switch did not happen.
    virtual bool switchTo(int desktop) = 0;
};

class FakeDesktopRig final : public DesktopRig {
public:
    DesktopMonitor &monitor() override { return m_monitor; }
    bool switchTo(int desktop) override
    {
        if (desktop != m_current)
            m_monitor.switchSpace();
        m_current = desktop;
        return true;
    }

private:
    FakeDesktopMonitor m_monitor;
    int m_current = 0;
};

class X11DesktopRig final : public DesktopRig {
public:
    X11DesktopRig() { EXPECT_TRUE(switchTo(0)); }
    ~X11DesktopRig() override
    {
        m_monitor.reset();
        switchTo(0); // later tests' windows open on the first desktop
    }
    DesktopMonitor &monitor() override { return *m_monitor; }
    bool switchTo(int desktop) override
    {
        const QString number = QString::number(desktop);
        return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("set_desktop"), number}) == 0
            && test::processEventsUntil([&] { return current() == number; });
    }

private:
    static QString current()
    {
        QProcess process;
        process.start(QStringLiteral("xdotool"), {QStringLiteral("get_desktop")});
        process.waitForFinished();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    std::unique_ptr<DesktopMonitor> m_monitor = x11::createDesktopMonitor();
};

class DesktopMonitorContract : public ::testing::TestWithParam<test::ContractBackend<DesktopRig>> {
protected:
    void SetUp() override { rig = GetParam().make(); }

    std::unique_ptr<DesktopRig> rig;
};

TEST_P(DesktopMonitorContract, EverySwitchRunsTheHandlerOnce)
{
    int switches = 0;
    rig->monitor().setOnActiveSpaceChange([&] { ++switches; });
    ASSERT_TRUE(rig->switchTo(1));
    EXPECT_TRUE(test::processEventsUntil([&] { return switches >= 1; }));
    ASSERT_TRUE(rig->switchTo(0));
    EXPECT_TRUE(test::processEventsUntil([&] { return switches >= 2; }));
    EXPECT_EQ(switches, 2);
}

TEST_P(DesktopMonitorContract, OnlyTheLatestHandlerRuns)
{
    int replaced = 0;
    int latest = 0;
    rig->monitor().setOnActiveSpaceChange([&] { ++replaced; });
    rig->monitor().setOnActiveSpaceChange([&] { ++latest; });
    ASSERT_TRUE(rig->switchTo(1));
    EXPECT_TRUE(test::processEventsUntil([&] { return latest == 1; }));
    EXPECT_EQ(replaced, 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, DesktopMonitorContract,
    ::testing::Values(test::ContractBackend<DesktopRig> {"Fake", [] { return std::make_unique<FakeDesktopRig>(); }},
        test::ContractBackend<DesktopRig> {"X11", [] { return std::make_unique<X11DesktopRig>(); }}),
    test::backendName);

} // namespace
} // namespace korvalt::platform
