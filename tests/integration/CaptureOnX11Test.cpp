#include "core/DetachedThreads.h"
#include "history/ClipboardItem.h"
#include "history/EncryptionManager.h"
#include "history/Store.h"
#include "integration/ExclusionSettings.h"
#include "integration/PasteRoutine.h"
#include "integration/PasteboardWatcher.h"
#include "platform/x11/QtPasteboard.h"
#include "platform/x11/X11AccessibilityTrust.h"
#include "platform/x11/X11Workspace.h"
#include "platform/x11/XTestKeyboardSynthesizer.h"

#include "history/HistoryTestSupport.h"
#include "support/EventLoop.h"
#include "support/ExternalClipboard.h"
#include "support/Images.h"

#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Last: the X headers define macros that clash with the test framework.
#include <X11/Xlib.h>

using namespace korvalt;
using korvalt::test::processEventsUntil;
using Kind = ClipboardItem::Kind;

namespace {

std::unique_ptr<QLineEdit> showWindow(const char *applicationId = nullptr, bool withoutProcessId = false)
{
    auto window = std::make_unique<QLineEdit>();
    window->resize(320, 40);
    window->show();
    Display *connection = XOpenDisplay(nullptr);
    if (applicationId) {
        XChangeProperty(connection, window->winId(), XInternAtom(connection, "_GTK_APPLICATION_ID", False),
            XInternAtom(connection, "UTF8_STRING", False), 8, PropModeReplace,
            reinterpret_cast<const unsigned char *>(applicationId), int(qstrlen(applicationId)));
    }
    if (withoutProcessId)
        XDeleteProperty(connection, window->winId(), XInternAtom(connection, "_NET_WM_PID", False));
    XCloseDisplay(connection);
    window->activateWindow();
    return window;
}

// The watcher on its real timer, against the X server's clipboard and window manager.
// The main scheduler with every delay stretched and the clock slowed by the same factor.
class SlowedScheduler final : public Scheduler {
public:
    explicit SlowedScheduler(double factor)
        : m_factor(factor)
    {
    }
    QDateTime now() const override
    {
        return m_start.addMSecs(qint64(double(m_start.msecsTo(Scheduler::main().now())) / m_factor));
    }
    void runAfter(double seconds, Task task) override
    {
        Scheduler::main().runAfter(seconds * m_factor, std::move(task));
    }
    std::unique_ptr<RepeatingTimer> runEvery(double seconds, Task task) override
    {
        return Scheduler::main().runEvery(seconds * m_factor, std::move(task));
    }

private:
    double m_factor;
    QDateTime m_start = Scheduler::main().now();
};

// The main scheduler, counting the delayed steps it was given.
class CountingScheduler final : public Scheduler {
public:
    QDateTime now() const override { return Scheduler::main().now(); }
    void runAfter(double seconds, Task task) override
    {
        ++delays;
        Scheduler::main().runAfter(seconds, std::move(task));
    }
    std::unique_ptr<RepeatingTimer> runEvery(double seconds, Task task) override
    {
        return Scheduler::main().runEvery(seconds, std::move(task));
    }

    int delays = 0;
};

class CaptureOnX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ExclusionSettings::shared().setExcludedBundleIds({});
        watcher.start();
    }
    void TearDown() override
    {
        ExclusionSettings::shared().setExcludedBundleIds({});
        // The process must not end under an image conversion still running.
        EXPECT_TRUE(processEventsUntil([] { return detachedThreadsRunning() == 0; }));
    }

    // Puts the content from another process and waits until the watcher has looked at the change.
    bool copyElsewhere(const std::function<bool()> &put)
    {
        return put() && processEventsUntil([&] { return watcher.changeCount() == pasteboard.changeCount(); });
    }

    // The same, and waits until the history holds this many entries.
    bool copyAndCapture(const std::function<bool()> &put, qsizetype entries)
    {
        return copyElsewhere(put) && processEventsUntil([&] { return store.items().size() == entries; });
    }

    bool waitForFrontmost(const QWidget &window)
    {
        // Qt's own activation request can be deferred until the window is exposed; waiting until Qt
        // sees the window active keeps that late request from taking the focus back afterwards.
        return processEventsUntil([&] {
            const auto front = workspace.frontmostApplication();
            return front && front->window == window.winId() && window.isActiveWindow();
        });
    }

    test::KeychainScope keys; // before the store, which opens its history file at once
    QTemporaryDir folder;
    platform::x11::QtPasteboard pasteboard;
    platform::x11::X11Workspace workspace;
    Store store {folder.filePath("history.json")};
    PasteboardWatcher watcher {store, pasteboard, workspace};
    test::ExternalClipboard others {[this] { return pasteboard.changeCount(); }};
};

TEST_F(CaptureOnX11, RecordsWhatOtherProcessesCopy)
{
    ASSERT_TRUE(copyAndCapture([&] { return others.putWithXclip("UTF8_STRING", "  copied with xclip\n"); }, 1));
    ASSERT_TRUE(copyAndCapture([&] { return others.putWithXclip("text/uri-list", "file:///etc/hostname\r\n"); }, 2));
    ASSERT_TRUE(copyAndCapture([&] { return others.putWithXclip("image/png", test::encodedImage({8, 6})); }, 3));
    ASSERT_TRUE(copyElsewhere([&] {
        return others.startOwner({"serve", "text/plain", "hunter2", "x-kde-passwordManagerHint", "secret"});
    }));
    ASSERT_TRUE(copyElsewhere([&] { return others.putWithXclip("org.nspasteboard.ConcealedType", "x"); }));
    // Copies are read in turn, so once this one is in, the marked ones were passed over.
    ASSERT_TRUE(copyAndCapture([&] { return others.putWithXclip("UTF8_STRING", "after the secrets"); }, 4));

    const QList<ClipboardItem> &items = store.items();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]._text, "after the secrets");
    EXPECT_EQ(items[1].kind, Kind::image);
    ASSERT_TRUE(items[1]._imageData);
    EXPECT_EQ(QImage::fromData(*items[1]._imageData, "PNG").size(), QSize(8, 6));
    EXPECT_EQ(items[2].kind, Kind::file);
    EXPECT_EQ(items[2]._fileURL, QUrl("file:///etc/hostname"));
    EXPECT_EQ(items[2]._text, "hostname");
    EXPECT_EQ(items[3].kind, Kind::text);
    EXPECT_EQ(items[3]._text, "copied with xclip");
}

TEST_F(CaptureOnX11, OwnersThatAnswerSlowlyNeverOrWithTooManyTypesCostOnlyTheirOwnCopy)
{
    // Each answer takes longer than a poll waits: the copy is read off the main thread.
    ASSERT_TRUE(copyAndCapture([&] { return others.startOwner({"slow", "400", "0", "UTF8_STRING", "slow"}); }, 1));
    ASSERT_TRUE(copyElsewhere([&] { return others.startOwner({"silent"}); }));
    ASSERT_TRUE(copyAndCapture(
        [&] {
            return others.startOwner({"slow", "0", "20000", "UTF8_STRING", "one of many types"});
        },
        2));
    ASSERT_TRUE(copyAndCapture([&] { return others.putWithXclip("UTF8_STRING", "an ordinary copy"); }, 3));
    EXPECT_EQ(store.items()[0]._text, "an ordinary copy");
    EXPECT_EQ(store.items()[1]._text, "one of many types");
    EXPECT_EQ(store.items()[2]._text, "slow");
}

TEST_F(CaptureOnX11, CopyWhileAnExcludedApplicationIsFrontmostIsSkipped)
{
    ExclusionSettings::shared().setExcludedBundleIds({QStringLiteral("org.korvalt.test.Vault")});
    auto vault = showWindow("org.korvalt.test.Vault");
    ASSERT_TRUE(waitForFrontmost(*vault));
    ASSERT_TRUE(copyElsewhere([&] { return others.putWithXclip("UTF8_STRING", "from the vault"); }));
    EXPECT_TRUE(store.items().isEmpty());

    auto editor = showWindow("org.korvalt.test.Editor");
    ASSERT_TRUE(waitForFrontmost(*editor));
    ASSERT_TRUE(copyAndCapture([&] { return others.putWithXclip("UTF8_STRING", "from the editor"); }, 1));
    EXPECT_EQ(store.items().first()._text, "from the editor");
}

TEST_F(CaptureOnX11, PasteDeliversTheEntryToTheTargetWindow)
{
    // The target is another process, so waiting for its process identifier means waiting for it.
    test::ExternalOwner target = test::startPeer({"window", "org.korvalt.test.Target"});
    ASSERT_TRUE(target.started());
    const qint64 targetPid = target.process().processId();
    ASSERT_TRUE(processEventsUntil([&] {
        const auto front = workspace.frontmostApplication();
        return front && front->processIdentifier == targetPid;
    }));
    const auto application = workspace.frontmostApplication();
    EXPECT_EQ(application->applicationId, QStringLiteral("org.korvalt.test.Target"));
    auto own = showWindow();
    ASSERT_TRUE(waitForFrontmost(*own));

    platform::x11::XTestKeyboardSynthesizer keyboard;
    platform::x11::X11AccessibilityTrust trust;
    // The window manager's activation can take longer than the routine's 0.6 s on a loaded test
    // machine; slowing the routine's clock tenfold keeps the test about delivery, not speed.
    SlowedScheduler slowed(10.0);
    PasteEnvironment environment {pasteboard, workspace, keyboard, trust, slowed};
    ClipboardItem item;
    item.id = QUuid::createUuid();
    item.kind = Kind::text;
    item._text = QStringLiteral("pasted by the routine");
    pasteItem(item, platform::Pasteboard::Offer::plain, application, environment);

    QByteArray received;
    EXPECT_TRUE(processEventsUntil([&] {
        while (target.process().canReadLine())
            received = target.process().readLine().trimmed();
        return received == "text:pasted by the routine";
    })) << received.constData();
    EXPECT_TRUE(own->text().isEmpty());
    // The routine's own write is not captured.
    processEventsUntil([&] { return watcher.changeCount() == pasteboard.changeCount(); });
    EXPECT_TRUE(store.items().isEmpty());
}

TEST_F(CaptureOnX11, FrontmostTestWaitsForTheTargetWindowWhenNoWindowHasAProcessId)
{
    test::ExternalOwner target = test::startPeer({"window", "org.korvalt.test.Anonymous", "nopid"});
    ASSERT_TRUE(target.started());
    ASSERT_TRUE(processEventsUntil([&] {
        const auto front = workspace.frontmostApplication();
        return front && front->applicationId == QStringLiteral("org.korvalt.test.Anonymous");
    }));
    const platform::RunningApplication application = *workspace.frontmostApplication();
    EXPECT_EQ(application.processIdentifier, -1);
    auto own = showWindow(nullptr, true);
    ASSERT_TRUE(waitForFrontmost(*own));
    ASSERT_EQ(workspace.frontmostApplication()->processIdentifier, -1);

    // While this window is frontmost the checks go on without acting; once the target has been
    // activated the action runs, with the target frontmost.
    CountingScheduler counting;
    std::optional<platform::RunningApplication> frontmostAtAction;
    waitUntilFrontmost(
        application, [&] { frontmostAtAction = workspace.frontmostApplication(); }, counting.now().addSecs(600), 0.0,
        workspace, counting);
    EXPECT_TRUE(processEventsUntil([&] { return frontmostAtAction || counting.delays >= 20; }));
    EXPECT_FALSE(frontmostAtAction) << "acted while another window was frontmost";
    ASSERT_TRUE(workspace.activate(application));
    ASSERT_TRUE(processEventsUntil([&] { return frontmostAtAction.has_value(); }));
    EXPECT_EQ(frontmostAtAction->window, application.window);
}

// The main scheduler, counting the repeating timers it was asked for.
class TimerCountingScheduler final : public Scheduler {
public:
    QDateTime now() const override { return Scheduler::main().now(); }
    void runAfter(double seconds, Task task) override { Scheduler::main().runAfter(seconds, std::move(task)); }
    std::unique_ptr<RepeatingTimer> runEvery(double seconds, Task task) override
    {
        ++repeatingTimers;
        return Scheduler::main().runEvery(seconds, std::move(task));
    }

    int repeatingTimers = 0;
};

TEST(CaptureOnX11Announcements, ACopyIsReadOnTheDisplaysAnnouncementWithoutATimer)
{
    ExclusionSettings::shared().setExcludedBundleIds({});
    test::KeychainScope keys;
    QTemporaryDir folder;
    platform::x11::QtPasteboard pasteboard;
    platform::x11::X11Workspace workspace;
    Store store {folder.filePath("history.json")};
    TimerCountingScheduler scheduler;
    PasteboardWatcher watcher {store, pasteboard, workspace, scheduler};
    ASSERT_TRUE(pasteboard.announcesChanges()); // Xvfb has XFixes
    watcher.start();
    test::ExternalClipboard others {[&] { return pasteboard.changeCount(); }};
    ASSERT_TRUE(others.putWithXclip("UTF8_STRING", "announced"));
    ASSERT_TRUE(processEventsUntil([&] { return store.items().size() == 1; }));
    EXPECT_EQ(store.items().first()._text, "announced");
    EXPECT_EQ(scheduler.repeatingTimers, 0);
}

} // namespace
