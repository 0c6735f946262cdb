#include "app/StatusBarController.h"
#include "app/AdaptiveContainerView.h"
#include "app/FloatingPanel.h"
#include "core/NotificationCenter.h"
#include "platform/fake/FakeDesktopMonitor.h"
#include "theme/LanguageManager.h"
#include "theme/ThemeManager.h"

#include "support/EventLoop.h"

#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace korvalt;

namespace {

void finishFade(FloatingPanel *panel)
{
    QPropertyAnimation *fade = panel->fadeAnimation();
    fade->setCurrentTime(fade->duration());
}

class StatusBarControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test process keeps its settings to itself; tests run in parallel.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        QSettings().clear();
    }

    void TearDown() override
    {
        controller.reset();
        test::drainMainQueue();
    }

    StatusBarController &make()
    {
        StatusBarController::Hooks hooks;
        hooks.makeContent = [this]() -> QWidget * {
            ++contentsMade;
            return withContent ? new QLabel(QStringLiteral("history")) : nullptr;
        };
        hooks.quit = [this] { ++quitCalls; };
        hooks.panelHidden = [this] { ++hiddenCalls; };
        controller = std::make_unique<StatusBarController>(std::move(hooks), &spaces);
        return *controller;
    }

    StatusBarController &shown()
    {
        make().showPanel();
        finishFade(controller->panel());
        return *controller;
    }

    QRect visibleFrame() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    QTemporaryDir settingsDir;
    platform::FakeDesktopMonitor spaces; // also the desktop's compositing
    std::unique_ptr<StatusBarController> controller;
    bool withContent = true;
    int contentsMade = 0;
    int hiddenCalls = 0;
    int quitCalls = 0;
};

TEST_F(StatusBarControllerTest, PanelIsBuiltOnFirstShowAndReused)
{
    make();
    EXPECT_EQ(controller->panel(), nullptr);
    controller->showPanel();
    FloatingPanel *first = controller->panel();
    ASSERT_NE(first, nullptr);
    controller->hidePanelImmediately();
    controller->showPanel();
    EXPECT_EQ(controller->panel(), first);
    EXPECT_EQ(contentsMade, 1);
    EXPECT_TRUE(controller->isPanelVisible());
}

TEST_F(StatusBarControllerTest, ShowFadesInFromTransparent)
{
    make().showPanel();
    FloatingPanel *panel = controller->panel();
    QPropertyAnimation *fade = panel->fadeAnimation();
    EXPECT_EQ(fade->duration(), 200);
    EXPECT_EQ(fade->startValue().toDouble(), 0.0);
    fade->setCurrentTime(100);
    EXPECT_GT(panel->windowOpacity(), 0.5) << "eases out: more than half way at half time";
    EXPECT_LT(panel->windowOpacity(), 1.0);
    fade->setCurrentTime(200);
    EXPECT_EQ(panel->windowOpacity(), 1.0);
}

TEST_F(StatusBarControllerTest, AnimatedHideFadesOutThenRunsTheHiddenHookInALaterTurn)
{
    shown().toggleFromStatusItem();
    FloatingPanel *panel = controller->panel();
    QPropertyAnimation *fade = panel->fadeAnimation();
    EXPECT_EQ(fade->duration(), 150);
    fade->setCurrentTime(75);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_LT(panel->windowOpacity(), 1.0);
    EXPECT_GT(panel->windowOpacity(), 0.5) << "eases in: less than half way at half time";

    fade->setCurrentTime(150);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->windowOpacity(), 0.0);
    EXPECT_EQ(hiddenCalls, 0);
    test::drainMainQueue();
    EXPECT_EQ(hiddenCalls, 1);
}

TEST_F(StatusBarControllerTest, ImmediateHideRunsTheHiddenHookBeforeReturning)
{
    shown().hidePanelImmediately();
    EXPECT_FALSE(controller->isPanelVisible());
    EXPECT_EQ(hiddenCalls, 1);
    test::drainMainQueue();
    EXPECT_EQ(hiddenCalls, 1);
}

TEST_F(StatusBarControllerTest, HidingAHiddenPanelDoesNothing)
{
    make().hidePanel();
    controller->hidePanelImmediately();
    shown().hidePanelImmediately();
    controller->hidePanel();
    controller->hidePanelImmediately();
    test::drainMainQueue();
    EXPECT_EQ(hiddenCalls, 1);
}

TEST_F(StatusBarControllerTest, ToggleAlternatesBetweenShownAndHidden)
{
    shown().toggleFromStatusItem();
    finishFade(controller->panel());
    EXPECT_FALSE(controller->isPanelVisible());
    controller->toggleFromStatusItem();
    EXPECT_TRUE(controller->isPanelVisible());
    EXPECT_TRUE(controller->panel()->hasClickMonitor());
}

TEST_F(StatusBarControllerTest, ShowingDuringTheFadeOutKeepsThePanel)
{
    shown().hidePanel();
    controller->showPanel();
    finishFade(controller->panel());
    test::drainMainQueue();
    EXPECT_TRUE(controller->isPanelVisible());
    EXPECT_EQ(controller->panel()->windowOpacity(), 1.0);
    EXPECT_EQ(hiddenCalls, 0);
}

TEST_F(StatusBarControllerTest, WithoutContentThereIsNoPanel)
{
    withContent = false;
    make().showPanel();
    EXPECT_EQ(controller->panel(), nullptr);
    EXPECT_FALSE(controller->isPanelVisible());
}

struct Dismissal {
    const char *name;
    void (*trigger)(StatusBarController &, platform::FakeDesktopMonitor &);
};

void PrintTo(const Dismissal &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class PanelDismissal : public StatusBarControllerTest, public ::testing::WithParamInterface<Dismissal> { };

TEST_P(PanelDismissal, HidesAVisiblePanelAndRunsTheHiddenHookOnce)
{
    shown();
    GetParam().trigger(*controller, spaces);
    test::drainMainQueue();
    EXPECT_FALSE(controller->panel()->hasClickMonitor());
    finishFade(controller->panel());
    test::drainMainQueue();
    EXPECT_FALSE(controller->isPanelVisible());
    EXPECT_EQ(hiddenCalls, 1);
}

TEST_P(PanelDismissal, LeavesAHiddenPanelAlone)
{
    shown().hidePanelImmediately();
    GetParam().trigger(*controller, spaces);
    test::drainMainQueue();
    EXPECT_FALSE(controller->isPanelVisible());
    EXPECT_EQ(hiddenCalls, 1);
}

INSTANTIATE_TEST_SUITE_P(StatusBarController, PanelDismissal,
    ::testing::Values(
        Dismissal {"clickOutside",
            [](StatusBarController &c, platform::FakeDesktopMonitor &) { emit c.panel()->clickedOutside(); }},
        Dismissal {"escape",
            [](StatusBarController &c, platform::FakeDesktopMonitor &) { QTest::keyClick(c.panel(), Qt::Key_Escape); }},
        Dismissal {
            "spaceSwitch", [](StatusBarController &, platform::FakeDesktopMonitor &spaces) { spaces.switchSpace(); }},
        Dismissal {"windowClose", [](StatusBarController &c, platform::FakeDesktopMonitor &) { c.panel()->close(); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StatusBarControllerTest, CompositedPanelLeavesRoomForItsShadow)
{
    shown();
    const int margin = FloatingPanel::shadowMargin;
    EXPECT_EQ(controller->panel()->geometry(),
        controller->panel()->panelGeometry().adjusted(-margin, -margin, margin, margin));
    EXPECT_TRUE(controller->panel()->testAttribute(Qt::WA_TranslucentBackground));
}

TEST_F(StatusBarControllerTest, WithoutCompositingThePanelIsTheCardAloneWithCutCorners)
{
    spaces.compositing = false;
    shown();
    FloatingPanel *panel = controller->panel();
    EXPECT_EQ(panel->geometry(), panel->panelGeometry());
    EXPECT_FALSE(panel->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(panel->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(panel->mask().contains(panel->rect().center()));
}

TEST_F(StatusBarControllerTest, FirstShowIsCentredAtTheDefaultSize)
{
    shown();
    const QRect frame = controller->panel()->panelGeometry();
    EXPECT_EQ(frame.size(), QSize(420, 620));
    EXPECT_EQ(frame.center(), visibleFrame().center());
}

TEST_F(StatusBarControllerTest, RestoresTheSavedSizeWithinLimitsAndTheRelativePosition)
{
    QSettings settings;
    settings.setValue(QStringLiteral("panelWidth"), 1200.0);
    settings.setValue(QStringLiteral("panelHeight"), 300.0);
    settings.setValue(QStringLiteral("hasCustomPosition"), true);
    settings.setValue(QStringLiteral("panelRelativeX"), 0.0);
    settings.setValue(QStringLiteral("panelRelativeY"), 0.0);
    settings.sync();

    shown();
    const QRect frame = controller->panel()->panelGeometry();
    EXPECT_EQ(frame.size(), QSize(800, 500));
    EXPECT_EQ(frame.left(), visibleFrame().left());
    EXPECT_EQ(frame.bottom(), visibleFrame().bottom()) << "relative (0, 0) is the lower-left corner";
}

TEST_F(StatusBarControllerTest, MovingThePanelSavesItsPlaceForTheNextLaunch)
{
    shown();
    const QRect frame = visibleFrame();
    controller->panel()->setPanelGeometry(QRect(frame.topLeft(), QSize(420, 620)));
    test::drainMainQueue();
    QSettings settings;
    EXPECT_TRUE(settings.value(QStringLiteral("hasCustomPosition")).toBool());
    EXPECT_EQ(settings.value(QStringLiteral("panelRelativeX")).toDouble(), 0.0);
    EXPECT_EQ(settings.value(QStringLiteral("panelRelativeY")).toDouble(), 1.0);

    controller.reset();
    shown();
    EXPECT_EQ(controller->panel()->panelGeometry().topLeft(), frame.topLeft());
}

TEST_F(StatusBarControllerTest, QuitRunsTheQuitHookWithCtrlQ)
{
    shown();
    const QList<QAction *> actions = controller->panel()->actions();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first()->text(), localized(QStringLiteral("quit")));
    EXPECT_EQ(actions.first()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    actions.first()->trigger();
    EXPECT_EQ(quitCalls, 1);
}

TEST_F(StatusBarControllerTest, WithoutATrayThePanelStillOpens)
{
    make();
    EXPECT_EQ(controller->trayIcon(), nullptr);
    controller->showPanel();
    EXPECT_TRUE(controller->isPanelVisible());
}

TEST_F(StatusBarControllerTest, ContainerRecolorsInTheTurnAfterThemeDidChange)
{
    ThemeManager::shared().setCurrentTheme(ThemeMode::light);
    test::drainMainQueue();
    AdaptiveContainerView *container = shown().panel()->container();
    EXPECT_EQ(container->backgroundColor(), QColor::fromRgbF(0.96, 0.96, 0.96));
    EXPECT_EQ(container->borderColor(), QColor::fromRgbF(0.78, 0.78, 0.78));

    ThemeManager::shared().setCurrentTheme(ThemeMode::dark);
    EXPECT_EQ(container->backgroundColor(), QColor::fromRgbF(0.96, 0.96, 0.96)) << "not before the notification";
    test::drainMainQueue();
    EXPECT_EQ(container->backgroundColor(), QColor::fromRgbF(0.11, 0.11, 0.11));
    EXPECT_EQ(container->borderColor(), QColor::fromRgbF(0.25, 0.25, 0.25));
    ThemeManager::shared().setCurrentTheme(ThemeMode::light);
}

} // namespace
