#include "theme/ThemeManager.h"
#include "core/NotificationCenter.h"
#include "theme/EasedFlag.h"
#include "theme/Theme.h"

#include "support/EventLoop.h"
#include "support/IsolatedSettings.h"

#include <QCursor>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QSettings>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>

using namespace korvalt;

namespace {

class ThemeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_token = NotificationCenter::defaultCenter().addObserver(
            Notifications::themeDidChange, [this](const QVariantMap &) { ++posts; });
    }
    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(m_token);
        test::drainMainQueue();
    }

    test::IsolatedSettings settings;
    int posts = 0;

private:
    NotificationCenter::Token m_token = 0;
};

} // namespace

TEST_F(ThemeTest, StoredTextReadsAsDarkOnlyWhenExactlyDark)
{
    const std::pair<QVariant, ThemeMode> cases[] = {
        {QVariant(), ThemeMode::light},
        {QStringLiteral("dark"), ThemeMode::dark},
        {QStringLiteral("Dark"), ThemeMode::light},
        {QStringLiteral("light"), ThemeMode::light},
        {QStringLiteral("purple"), ThemeMode::light},
        {42, ThemeMode::light},
    };
    for (const auto &[stored, expected] : cases) {
        test::storeOrRemove(ThemeManager::settingsKey, stored);
        EXPECT_EQ(ThemeManager().currentTheme(), expected) << qPrintable(stored.toString());
    }
}

TEST_F(ThemeTest, EveryAssignmentStoresAndPostsOnALaterTurn)
{
    ThemeManager manager;
    std::vector<ThemeMode> announced;
    QObject::connect(&manager, &ThemeManager::currentThemeChanged, [&](ThemeMode mode) { announced.push_back(mode); });

    manager.setCurrentTheme(ThemeMode::dark);
    EXPECT_EQ(posts, 0) << "posted inside the assignment";
    EXPECT_EQ(QSettings().value(ThemeManager::settingsKey).toString(), QStringLiteral("dark"));
    test::drainMainQueue();
    EXPECT_EQ(posts, 1);

    QSettings().remove(ThemeManager::settingsKey);
    manager.setCurrentTheme(ThemeMode::dark);
    EXPECT_EQ(QSettings().value(ThemeManager::settingsKey).toString(), QStringLiteral("dark"));
    test::drainMainQueue();
    EXPECT_EQ(posts, 2) << "the same value assigned again posts again";
    EXPECT_EQ(announced, (std::vector {ThemeMode::dark, ThemeMode::dark}));

    EXPECT_EQ(ThemeManager().currentTheme(), ThemeMode::dark) << "survives a relaunch";
}

TEST_F(ThemeTest, GreysFollowTheSharedThemeAtEveryRead)
{
    ThemeManager &shared = ThemeManager::shared();
    shared.setCurrentTheme(ThemeMode::light);
    EXPECT_EQ(Theme::primaryTextColor(), QColor::fromRgbF(0.10f, 0.10f, 0.10f));
    EXPECT_EQ(Theme::surfaceColor(), QColor(Qt::white));
    shared.setCurrentTheme(ThemeMode::dark);
    EXPECT_EQ(Theme::primaryTextColor(), QColor::fromRgbF(0.93f, 0.93f, 0.93f));
    EXPECT_EQ(Theme::surfaceColor(), QColor::fromRgbF(0.16f, 0.16f, 0.16f));
    EXPECT_EQ(Theme::panelBackgroundColor(), QColor::fromRgbF(0.11f, 0.11f, 0.11f));
    EXPECT_EQ(Theme::dangerColor(), QColor::fromRgbF(0.9f, 0.3f, 0.3f));
    shared.setCurrentTheme(ThemeMode::light);
}

TEST_F(ThemeTest, TheToolkitsOwnDialogsAndTooltipsAreDrawnInTheTheme)
{
    ThemeManager &shared = ThemeManager::shared();
    shared.setCurrentTheme(ThemeMode::dark);
    Theme::keepToolTipsInTheme();
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), Theme::surfaceColor());
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipText), Theme::primaryTextColor());

    // A stock message box in the theme's palette is dark, not the toolkit's light grey.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("title"), QStringLiteral("text"));
    box.setPalette(Theme::palette());
    const QImage look = box.grab().toImage();
    EXPECT_EQ(look.pixelColor(2, 2).rgb(), Theme::panelBackgroundColor().rgb());
    EXPECT_EQ(box.palette().color(QPalette::ButtonText), Theme::primaryTextColor());

    shared.setCurrentTheme(ThemeMode::light);
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), QColor(Qt::white));
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipText), QColor::fromRgbF(0.10f, 0.10f, 0.10f));
}

TEST_F(ThemeTest, TextStylesAreMadeOnceWithTheirSizes)
{
    EXPECT_EQ(&Theme::headerFont(), &Theme::headerFont());
    EXPECT_EQ(Theme::headerFont().pixelSize(), 15);
    EXPECT_EQ(Theme::headerFont().weight(), QFont::Medium);
    EXPECT_EQ(Theme::bodyFont().weight(), QFont::Normal);
    EXPECT_EQ(Theme::smallFont().pixelSize(), 10);
    EXPECT_TRUE(Theme::monospacedFont().fixedPitch());
    EXPECT_EQ(Theme::monospacedFont().pixelSize(), 12);
}

TEST_F(ThemeTest, HoverCursorPushesAndPops)
{
    Theme::setHoverCursor(true);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    Theme::setHoverCursor(false);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(HoverFlagTest, FollowsItsControlsEnterAndLeaveAndPopsTheCursorWhenTheControlGoes)
{
    auto control = std::make_unique<QWidget>();
    const HoverFlag *hover = new HoverFlag(control.get());
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QEvent leave(QEvent::Leave);

    QCoreApplication::sendEvent(control.get(), &enter);
    EXPECT_TRUE(hover->isOn());
    EXPECT_EQ(hover->value(), 1); // a hidden control shows the end state at once
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    QCoreApplication::sendEvent(control.get(), &leave);
    EXPECT_FALSE(hover->isOn());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    QCoreApplication::sendEvent(control.get(), &enter);
    control.reset();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
