#include "settings/OnboardingView.h"
#include "settings/OnboardingWindowController.h"
#include "settings/PermissionRow.h"
#include "settings/ShortcutBadge.h"

#include "FakeSettingsHost.h"
#include "support/EventLoop.h"
#include "support/IsolatedSettings.h"
#include "theme/LanguageManager.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace korvalt;

namespace {

class OnboardingTest : public ::testing::Test {
protected:
    OnboardingTest()
    {
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    OnboardingView &view() const { return *window->view(); }

    // Which footer buttons the page shows, in order.
    QStringList footer() const
    {
        QStringList shown;
        for (QPushButton *button :
            {view().backButton(), view().skipButton(), view().nextButton(), view().getStartedButton()}) {
            if (!button->isHidden())
                shown.append(button->objectName());
        }
        return shown;
    }

    bool completedAtNextLaunch()
    {
        isolated.reopenAsNextLaunch();
        return QSettings().value(QStringLiteral("onboarding.completed")).toString() == QLatin1String("true");
    }

    PermissionRow *row(const char *name) const { return view().findChild<PermissionRow *>(QString::fromLatin1(name)); }

    test::IsolatedSettings isolated;
    test::FakeSettingsHost host;
    int dismissals = 0;
    std::unique_ptr<OnboardingWindowController> window
        = OnboardingWindowController::make(host, [this] { ++dismissals; });
};

TEST_F(OnboardingTest, TheWindowIsFixedAndTitled)
{
    EXPECT_EQ(window->size(), QSize(560, 460));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(window->windowTitle(), localized(QStringLiteral("onboarding.welcome.title")));
}

TEST_F(OnboardingTest, ReturnAndTheFooterWalkThroughThePages)
{
    const struct {
        int step = 0;
        QStringList buttons;
    } pages[] = {
        {0, {"skip", "next"}},
        {1, {"back", "skip", "next"}},
        {2, {"back", "getStarted"}},
    };
    for (const auto &page : pages) {
        EXPECT_EQ(view().step(), page.step);
        EXPECT_EQ(footer(), page.buttons) << page.step;
        if (page.step < 2)
            QTest::keyClick(window.get(), Qt::Key_Return);
    }
    view().backButton()->click();
    view().backButton()->click();
    EXPECT_EQ(view().step(), 0);
    EXPECT_EQ(dismissals, 0);

    view().setStep(2);
    QTest::keyClick(window.get(), Qt::Key_Return); // Get Started
    test::drainMainQueue();
    EXPECT_EQ(dismissals, 1);
    EXPECT_TRUE(completedAtNextLaunch());
}

struct Ending {
    const char *name;
    std::function<void(OnboardingWindowController &)> end;
};

class OnboardingEnding : public OnboardingTest, public ::testing::WithParamInterface<Ending> { };

TEST_P(OnboardingEnding, MarksOnboardingCompletedAndDismissesOnce)
{
    view().setStep(1);
    GetParam().end(*window);
    EXPECT_EQ(dismissals, 0) << "the dismissal follows in a later turn of the loop";
    test::drainMainQueue();
    EXPECT_EQ(dismissals, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(completedAtNextLaunch());
}

INSTANTIATE_TEST_SUITE_P(Ways, OnboardingEnding,
    ::testing::Values(Ending {"skip", [](OnboardingWindowController &w) { w.view()->skipButton()->click(); }},
        Ending {"closeButton", [](OnboardingWindowController &w) { w.close(); }},
        Ending {"getStarted", [](OnboardingWindowController &w) { w.view()->getStartedButton()->click(); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(OnboardingTest, TheAccessibilityRowFollowsTheTrustTestWhenTheApplicationBecomesActive)
{
    host.trusted = false;
    std::unique_ptr<OnboardingWindowController> untrusted = OnboardingWindowController::make(host, [] {});
    OnboardingView &page = *untrusted->view();
    page.setStep(1);
    const auto accessibility = [&page] { return page.findChild<PermissionRow *>(QStringLiteral("accessibilityRow")); };
    EXPECT_FALSE(accessibility()->showsGrantedLabel());
    ASSERT_NE(accessibility()->grantButton(), nullptr);

    host.trusted = true;
    page.refreshAccessibility();
    EXPECT_TRUE(accessibility()->showsGrantedLabel());
    EXPECT_EQ(accessibility()->grantButton(), nullptr);

    host.trusted = false;
    page.refreshAccessibility();
    EXPECT_NE(accessibility()->grantButton(), nullptr) << "revoked: the button is back";
}

TEST_F(OnboardingTest, InputMonitoringOffersTheDesktopKeyboardSettingsOnlyWhereThereAreSome)
{
    view().setStep(1);
    ASSERT_NE(row("inputMonitoringRow")->grantButton(), nullptr);
    EXPECT_FALSE(row("inputMonitoringRow")->showsGrantedLabel());
    row("inputMonitoringRow")->grantButton()->click();
    EXPECT_EQ(host.callsOf(QStringLiteral("openKeyboardSettings")).size(), 1);

    host.keyboardSettings = false;
    std::unique_ptr<OnboardingWindowController> bare = OnboardingWindowController::make(host, [] {});
    bare->view()->setStep(1);
    EXPECT_EQ(bare->view()->findChild<PermissionRow *>(QStringLiteral("inputMonitoringRow"))->grantButton(), nullptr);
}

TEST_F(OnboardingTest, WhereKeysCannotBeHeldBackNeitherInputMonitoringNorTheCutTipIsShown)
{
    const auto shows = [](const QWidget &view, const char *key) {
        const QList<QLabel *> labels = view.findChildren<QLabel *>();
        return std::any_of(labels.cbegin(), labels.cend(),
            [key](const QLabel *label) { return label->text() == localized(QString::fromLatin1(key)); });
    };
    view().setStep(1);
    EXPECT_NE(row("inputMonitoringRow"), nullptr);
    view().setStep(2);
    EXPECT_TRUE(shows(view(), "onboarding.shortcut.finderHint"));

    host.holdsBackKeys = false;
    std::unique_ptr<OnboardingWindowController> x11 = OnboardingWindowController::make(host, [] {});
    x11->view()->setStep(1);
    EXPECT_EQ(x11->view()->findChild<PermissionRow *>(QStringLiteral("inputMonitoringRow")), nullptr);
    EXPECT_NE(x11->view()->findChild<PermissionRow *>(QStringLiteral("accessibilityRow")), nullptr);
    EXPECT_FALSE(shows(*x11->view(), "permission.inputMonitoring.settingsHint"));
    EXPECT_TRUE(shows(*x11->view(), "onboarding.permissions.subtitle.one"));
    x11->view()->setStep(2);
    EXPECT_FALSE(shows(*x11->view(), "onboarding.shortcut.finderHint"));
    EXPECT_NE(x11->view()->findChild<ShortcutBadge *>(), nullptr);
}

TEST_F(OnboardingTest, TheBadgeShowsThePanelShortcutInForce)
{
    host.liveShortcut = {11, CarbonModifier::command | CarbonModifier::shift};
    std::unique_ptr<OnboardingWindowController> changed = OnboardingWindowController::make(host, [] {});
    changed->view()->setStep(2);
    EXPECT_EQ(changed->view()->findChild<ShortcutBadge *>()->text(), QStringLiteral("Ctrl+Shift+B"));
}

} // namespace
