// One behaviour contract for the workspace: the fake that the capture, paste and delegate tests
// stand on answers as the window manager does through the X11 backend.

#include "platform/fake/FakeWorkspace.h"
#include "platform/x11/X11Workspace.h"

#include "ContractBackend.h"
#include "support/EventLoop.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Last: the X headers define macros that clash with the test framework.
#include <X11/Xlib.h>

namespace korvalt::platform {
namespace {

// A workspace and a way to open application windows on it.
class WorkspaceRig {
public:
    virtual ~WorkspaceRig() = default;
    virtual Workspace &workspace() = 0;
    // Opens a window that becomes the frontmost; answers the workspace's view of it.
    virtual RunningApplication openWindow(bool withProcessId) = 0;
};

class FakeWorkspaceRig final : public WorkspaceRig {
public:
    Workspace &workspace() override { return m_workspace; }
    RunningApplication openWindow(bool withProcessId) override
    {
        ++m_windows;
        m_workspace.frontmost = RunningApplication {QStringLiteral("org.example.App%1").arg(m_windows),
            withProcessId ? qint64(1000 + m_windows) : -1, m_windows};
        return *m_workspace.frontmost;
    }

private:
    FakeWorkspace m_workspace;
    quint64 m_windows = 0;
};

class X11WorkspaceRig final : public WorkspaceRig {
public:
    Workspace &workspace() override { return m_workspace; }
    RunningApplication openWindow(bool withProcessId) override
    {
        auto window = std::make_unique<QLineEdit>();
        window->resize(300, 40);
        window->show();
        if (!withProcessId) {
            Display *connection = XOpenDisplay(nullptr);
            XDeleteProperty(connection, window->winId(), XInternAtom(connection, "_NET_WM_PID", False));
            XCloseDisplay(connection);
        }
        window->activateWindow();
        const WId id = window->winId();
        m_windows.push_back(std::move(window));
        // Until Qt sees it active, its own deferred activation could still take the focus back.
        EXPECT_TRUE(test::processEventsUntil([&] {
            const auto front = m_workspace.frontmostApplication();
            return front && front->window == id && m_windows.back()->isActiveWindow();
        }));
        return m_workspace.frontmostApplication().value_or(RunningApplication {});
    }

private:
    x11::X11Workspace m_workspace;
    std::vector<std::unique_ptr<QLineEdit>> m_windows;
};

class WorkspaceContract : public ::testing::TestWithParam<test::ContractBackend<WorkspaceRig>> {
protected:
    void SetUp() override { rig = GetParam().make(); }

    bool isFrontmost(const RunningApplication &application)
    {
        const auto front = rig->workspace().frontmostApplication();
        return front && front->isSameTarget(application);
    }

    std::unique_ptr<WorkspaceRig> rig;
};

TEST_P(WorkspaceContract, TheWindowOpenedLastIsFrontmost)
{
    const RunningApplication first = rig->openWindow(true);
    const RunningApplication second = rig->openWindow(true);
    EXPECT_NE(first.window, 0u);
    EXPECT_GE(second.processIdentifier, 0);
    EXPECT_TRUE(isFrontmost(second));
    EXPECT_FALSE(isFrontmost(first));
}

TEST_P(WorkspaceContract, ActivationBringsAnEarlierWindowForward)
{
    const RunningApplication first = rig->openWindow(true);
    rig->openWindow(true);
    ASSERT_TRUE(rig->workspace().activate(first));
    EXPECT_TRUE(test::processEventsUntil([&] { return isFrontmost(first); }));
}

TEST_P(WorkspaceContract, WindowsWithoutAProcessIdAreToldApartByWindow)
{
    const RunningApplication first = rig->openWindow(false);
    const RunningApplication second = rig->openWindow(false);
    EXPECT_EQ(first.processIdentifier, -1);
    EXPECT_EQ(second.processIdentifier, -1);
    EXPECT_TRUE(isFrontmost(second));
    EXPECT_FALSE(isFrontmost(first));
}

TEST_P(WorkspaceContract, AnApplicationWithoutAWindowCannotBeActivated)
{
    const RunningApplication open = rig->openWindow(true);
    EXPECT_FALSE(rig->workspace().activate(RunningApplication {QStringLiteral("org.example.Gone"), 4242, 0}));
    EXPECT_TRUE(isFrontmost(open));
}

INSTANTIATE_TEST_SUITE_P(Backends, WorkspaceContract,
    ::testing::Values(test::ContractBackend<WorkspaceRig> {"Fake", [] { return std::make_unique<FakeWorkspaceRig>(); }},
        test::ContractBackend<WorkspaceRig> {"X11", [] { return std::make_unique<X11WorkspaceRig>(); }}),
    test::backendName);

} // namespace
} // namespace korvalt::platform
