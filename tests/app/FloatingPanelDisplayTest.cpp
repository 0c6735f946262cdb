// Against the real X server and window manager of the test session.
#include "app/FloatingPanel.h"
#include "app/OwnerAuthenticationDialog.h"
#include "app/StatusBarController.h"
#include "core/NotificationCenter.h"
#include "platform/x11/X11DesktopMonitor.h"
#include "theme/LanguageManager.h"

#include "support/EventLoop.h"
#include "support/IsolatedSettings.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace korvalt;

// Frames in failure messages; found by the test framework next to QRect.
void PrintTo(const QRect &frame, std::ostream *out)
{
    *out << frame.width() << " x " << frame.height() << " at " << frame.x() << ", " << frame.y();
}

namespace {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool succeeds(const QString &program, const QStringList &arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

// Asks the window manager for another desktop and waits until it has switched.
bool switchDesktop(int desktop)
{
    const QString number = QString::number(desktop);
    return succeeds(QStringLiteral("xdotool"), {QStringLiteral("set_desktop"), number})
        && test::processEventsUntil(
            [&] { return run(QStringLiteral("xdotool"), {QStringLiteral("get_desktop")}) == number; });
}

// The managed windows as the window manager stacks them, bottom first.
QStringList stackingOrder()
{
    const QString stacking
        = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QStringList windows;
    for (const QString &window : stacking.section(QLatin1Char('#'), -1).split(QLatin1Char(',')))
        windows.append(QString::number(window.trimmed().toULongLong(nullptr, 16)));
    return windows;
}

QString windowProperty(WId window, const char *property)
{
    return run(
        QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QString::fromLatin1(property)});
}

// Counts the presses the content receives, to know when a click inside has arrived.
class PressCounter : public QLabel {
public:
    using QLabel::QLabel;
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        event->accept();
    }
};

// Another application's window, at the top-left corner, away from the centred panel.
class OtherWindow {
public:
    OtherWindow()
    {
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("xev"),
            {QStringLiteral("-name"), QStringLiteral("korvalt-other"), QStringLiteral("-geometry"),
                QStringLiteral("200x200+20+20")});
        m_id = run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                QStringLiteral("--name"), QStringLiteral("^korvalt-other$")})
                   .section(QLatin1Char('\n'), 0, 0);
    }

    ~OtherWindow()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    QString id() const { return m_id; }

private:
    QProcess m_process;
    QString m_id;
};

// Drags with the first button from one point of the screen to another, as a user's hand does.
bool drag(const QPoint &from, const QPoint &to)
{
    return succeeds(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(from.x()), QString::number(from.y()),
            QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"), QStringLiteral("--sync"),
            QString::number((from.x() + to.x()) / 2), QString::number((from.y() + to.y()) / 2),
            QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(to.x()), QString::number(to.y()),
            QStringLiteral("mouseup"), QStringLiteral("1")});
}

class FloatingPanelOnX11 : public ::testing::Test {
protected:
    void SetUp() override { controller = makeController(); }

    // The panel's content: a widget that takes presses at the top, bare background below it.
    std::unique_ptr<StatusBarController> makeController()
    {
        StatusBarController::Hooks hooks;
        hooks.makeContent = [this] {
            background = new QWidget;
            auto *column = new QVBoxLayout(background);
            content = new PressCounter(QStringLiteral("history"));
            content->setFixedHeight(120);
            column->addWidget(content);
            column->addStretch(1);
            return background;
        };
        hooks.panelHidden = [this] { ++hiddenCalls; };
        return std::make_unique<StatusBarController>(std::move(hooks), desktop.get());
    }

    void TearDown() override
    {
        controller.reset();
        test::drainMainQueue();
    }

    FloatingPanel *openPanel()
    {
        controller->showPanel();
        FloatingPanel *panel = controller->panel();
        const bool focused = test::processEventsUntil([panel] { return panel->isActiveWindow(); });
        EXPECT_TRUE(focused) << "the panel takes the input focus when it opens";
        return panel;
    }

    // A drag has ended, the panel is still up with the focus, and nothing hid it on the way.
    void expectStillOpen(FloatingPanel *panel)
    {
        EXPECT_TRUE(test::processEventsUntil([panel] { return !panel->isDragged(); }));
        test::drainMainQueue();
        EXPECT_TRUE(panel->isVisible());
        EXPECT_TRUE(panel->isActiveWindow());
        EXPECT_EQ(hiddenCalls, 0);
    }

    // Shown again, and then by the next launch, the panel has the frame it was given.
    void expectKeptAcrossOpeningsAndLaunches(const QRect &frame)
    {
        controller->hidePanelImmediately();
        controller->showPanel();
        EXPECT_EQ(controller->panel()->panelGeometry(), frame);

        controller.reset();
        settings.reopenAsNextLaunch();
        controller = makeController();
        controller->showPanel();
        EXPECT_EQ(controller->panel()->panelGeometry(), frame);
    }

    test::IsolatedSettings settings;
    std::unique_ptr<platform::DesktopMonitor> desktop = platform::x11::createDesktopMonitor();
    std::unique_ptr<StatusBarController> controller;
    QWidget *background = nullptr;
    PressCounter *content = nullptr;
    int hiddenCalls = 0;
};

TEST_F(FloatingPanelOnX11, MapsFramelessAndAboveOtherWindows)
{
    OtherWindow other;
    ASSERT_FALSE(other.id().isEmpty());
    const WId panel = openPanel()->winId();

    EXPECT_TRUE(test::processEventsUntil(
        [panel] { return windowProperty(panel, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_ABOVE")); }));
    // Motif hints are flags, functions, decorations, ...: the decorations field is used and empty.
    const QStringList motifHints
        = windowProperty(panel, "_MOTIF_WM_HINTS").section(QLatin1Char('='), 1).split(QLatin1Char(','));
    ASSERT_GE(motifHints.size(), 3);
    EXPECT_TRUE(motifHints[0].trimmed().toUInt(nullptr, 16) & 0x2);
    EXPECT_EQ(motifHints[2].trimmed().toUInt(nullptr, 16), 0u);
    // The window manager publishes the stacking order after it has managed the window.
    const auto topmost = [] {
        const QString stacking
            = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
        return stacking.section(QLatin1Char(','), -1).section(QLatin1Char('#'), -1).trimmed().toULongLong(nullptr, 16);
    };
    EXPECT_TRUE(test::processEventsUntil([&] { return topmost() == panel; })) << "topmost: " << topmost();
    const QString mapState = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(panel)});
    EXPECT_TRUE(mapState.contains(QStringLiteral("Map State: IsViewable")));
}

struct FocusMove {
    const char *name;
    QStringList (*xdotoolArguments)(const QString &otherWindow);
};

void PrintTo(const FocusMove &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class PanelLosingFocus : public FloatingPanelOnX11, public ::testing::WithParamInterface<FocusMove> { };

TEST_P(PanelLosingFocus, ToAnotherApplicationHidesIt)
{
    OtherWindow other;
    ASSERT_FALSE(other.id().isEmpty());
    FloatingPanel *panel = openPanel();

    ASSERT_TRUE(succeeds(QStringLiteral("xdotool"), GetParam().xdotoolArguments(other.id())));
    EXPECT_TRUE(test::processEventsUntil([panel] { return !panel->isVisible(); }));
    EXPECT_TRUE(test::processEventsUntil([this] { return hiddenCalls == 1; }));
}

INSTANTIATE_TEST_SUITE_P(FloatingPanelOnX11, PanelLosingFocus,
    ::testing::Values(FocusMove {"clickElsewhere",
                          [](const QString &other) {
                              return QStringList {QStringLiteral("mousemove"), QStringLiteral("--window"), other,
                                  QStringLiteral("50"), QStringLiteral("50"), QStringLiteral("click"),
                                  QStringLiteral("1")};
                          }},
        FocusMove {"windowActivated",
            [](const QString &other) {
                return QStringList {QStringLiteral("windowactivate"), QStringLiteral("--sync"), other};
            }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FloatingPanelOnX11, SwitchingDesktopHidesIt)
{
    ASSERT_TRUE(switchDesktop(0));
    FloatingPanel *panel = openPanel();
    ASSERT_TRUE(switchDesktop(1));
    EXPECT_TRUE(test::processEventsUntil([panel] { return !panel->isVisible(); }));
    EXPECT_TRUE(test::processEventsUntil([this] { return hiddenCalls == 1; }));
    ASSERT_TRUE(switchDesktop(0)) << "later tests' windows open on the first desktop";
}

TEST_F(FloatingPanelOnX11, AClickInsideKeepsItOpen)
{
    OtherWindow other;
    FloatingPanel *panel = openPanel();
    // Off the screen's centre, where the window manager pops up the name of a desktop switched to.
    const QPoint inside = content->mapToGlobal(QPoint(20, 20));

    ASSERT_TRUE(succeeds(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(inside.x()), QString::number(inside.y()), QStringLiteral("click"),
            QStringLiteral("1")}));
    ASSERT_TRUE(test::processEventsUntil([this] { return content->presses == 1; }));
    test::drainMainQueue();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(hiddenCalls, 0);
}

TEST_F(FloatingPanelOnX11, DraggingTheBackgroundMovesItAndItKeepsItsNewPlace)
{
    FloatingPanel *panel = openPanel();
    const QRect before = panel->panelGeometry();
    const QPoint onBackground = background->mapToGlobal(QPoint(background->width() / 2, background->height() - 80));
    const QPoint by(-230, -140);

    ASSERT_TRUE(drag(onBackground, onBackground + by));
    EXPECT_TRUE(test::processEventsUntil([&] { return panel->panelGeometry() == before.translated(by); }))
        << testing::PrintToString(panel->panelGeometry());
    expectStillOpen(panel);
    expectKeptAcrossOpeningsAndLaunches(before.translated(by));
}

TEST_F(FloatingPanelOnX11, DraggingACornerResizesItAndItKeepsItsNewSize)
{
    FloatingPanel *panel = openPanel();
    const QRect before = panel->panelGeometry();
    // Inside the card's rounded corner, over the content: the corner is the panel's grip wherever
    // the card has one.
    const QPoint corner = before.bottomRight() - QPoint(8, 8);
    const QPoint by(60, 40);

    ASSERT_TRUE(drag(corner, corner + by));
    const QRect resized(before.topLeft(), before.size() + QSize(by.x(), by.y()));
    EXPECT_TRUE(test::processEventsUntil([&] { return panel->panelGeometry() == resized; }))
        << testing::PrintToString(panel->panelGeometry());
    expectStillOpen(panel);
    expectKeptAcrossOpeningsAndLaunches(resized);
}

TEST_F(FloatingPanelOnX11, TheOwnersCheckOpensAboveThePanelBesideIt)
{
    FloatingPanel *panel = openPanel();
    OwnerAuthenticationDialog dialog(panel);
    dialog.begin({QStringLiteral("Authenticate to copy a locked item"), QStringLiteral("Cancel"),
                     QStringLiteral("Enter Password")},
        [] {});
    const QString id = QString::number(dialog.winId());
    ASSERT_TRUE(test::processEventsUntil([&] { return stackingOrder().contains(id) && dialog.isActiveWindow(); }));

    EXPECT_TRUE(
        windowProperty(dialog.winId(), "WM_TRANSIENT_FOR").endsWith(QStringLiteral("0x%1").arg(panel->winId(), 0, 16)))
        << windowProperty(dialog.winId(), "WM_TRANSIENT_FOR").toStdString();
    const QStringList order = stackingOrder();
    EXPECT_GT(order.indexOf(id), order.indexOf(QString::number(panel->winId())));
    EXPECT_FALSE(dialog.frameGeometry().intersects(panel->panelGeometry()))
        << testing::PrintToString(dialog.frameGeometry());
    test::drainMainQueue();
    EXPECT_TRUE(panel->isVisible()) << "the dialog is the program's own window";
    EXPECT_EQ(hiddenCalls, 0);
    dialog.end();
}

TEST_F(FloatingPanelOnX11, ATrayThatAppearsLaterGetsTheIcon)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the session starts without a tray";
    controller->setTrayRetryInterval(100);
    EXPECT_EQ(controller->trayIcon(), nullptr);

    QProcess tray;
    tray.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("bottom")});
    EXPECT_TRUE(test::processEventsUntil([this] { return controller->trayIcon() != nullptr; }));
    EXPECT_TRUE(controller->trayIcon() && controller->trayIcon()->isVisible());
    controller.reset();
    tray.kill();
    tray.waitForFinished();
}

// With the panel hidden, a history write that failed is told by the tray (the open panel's list
// tells it as a toast).
TEST_F(FloatingPanelOnX11, AFailedSaveIsToldByTheTrayWhileThePanelIsHidden)
{
    controller->setTrayRetryInterval(100);
    QProcess tray;
    tray.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("bottom")});
    ASSERT_TRUE(test::processEventsUntil([this] { return controller->trayIcon() != nullptr; }));
    const auto messageShown = [] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            for (const QLabel *label : window->findChildren<QLabel *>()) {
                if (window->isVisible() && label->text() == localized(QStringLiteral("error.save.failed")))
                    return true;
            }
        }
        return false;
    };
    NotificationCenter::defaultCenter().post(
        Notifications::historySaveFailed, {{QStringLiteral("reason"), QStringLiteral("No space left on device")}});
    EXPECT_TRUE(test::processEventsUntil(messageShown));
    controller.reset();
    tray.kill();
    tray.waitForFinished();
}

} // namespace
