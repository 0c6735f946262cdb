#include "settings/OnboardingWindowController.h"

#include "FakeSettingsHost.h"
#include "support/EventLoop.h"
#include "support/IsolatedSettings.h"

#include <QProcess>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace korvalt;

namespace {

QString windowProperty(const QWidget &window, const char *property)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
        {QStringLiteral("-id"), QString::number(window.winId()), QString::fromLatin1(property)});
    xprop.waitForFinished(10000);
    return QString::fromUtf8(xprop.readAllStandardOutput());
}

TEST(OnboardingWindowDisplayTest, TheWindowAsksForACloseButtonOnlyAndComesBackWhenMinimised)
{
    test::IsolatedSettings isolated;
    test::FakeSettingsHost host;
    const std::unique_ptr<OnboardingWindowController> window = OnboardingWindowController::make(host, [] {});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    // Motif hints are flags, functions, decorations: functions move, resize (the size is fixed)
    // and close only; no minimise or maximise button among the decorations.
    const QStringList motifHints
        = windowProperty(*window, "_MOTIF_WM_HINTS").section(QLatin1Char('='), 1).split(QLatin1Char(','));
    ASSERT_GE(motifHints.size(), 3);
    const uint functions = motifHints[1].trimmed().toUInt(nullptr, 16);
    const uint decorations = motifHints[2].trimmed().toUInt(nullptr, 16);
    EXPECT_EQ(functions, 0x26u) << "resize 0x2, move 0x4, close 0x20";
    EXPECT_EQ(decorations & 0x61u, 0u) << "all 0x1, minimise 0x20, maximise 0x40";

    // The window manager offers to minimise it anyway (openbox ignores the hint); the window comes
    // straight back.
    window->showMinimized();
    test::processEventsUntil([&] { return window->isMinimized(); }, 500);
    EXPECT_TRUE(test::processEventsUntil([&] { return window->isVisible() && !window->isMinimized(); }));
    EXPECT_TRUE(window->isVisible());
}

} // namespace
