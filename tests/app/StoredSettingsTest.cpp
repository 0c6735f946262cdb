#include "app/PanelGeometry.h"
#include "integration/ExclusionSettings.h"
#include "settings/AppearanceSettings.h"
#include "theme/LanguageManager.h"
#include "theme/ThemeManager.h"

#include "support/IsolatedSettings.h"
#include "support/LogCapture.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <functional>

using namespace korvalt;

namespace {

// A value of the wrong type in the settings file, as the next launch parses it, and what its
// reader makes of it (as text).
struct WrongTypeCase {
    const char *name;
    QString key;
    QVariant stored;
    std::function<QString()> read;
    QString expected;
    // Other values the reader needs to reach the wrong one.
    QVariantMap alongside = {};

    friend void PrintTo(const WrongTypeCase &c, std::ostream *out) { *out << c.name; }
};

QString placement()
{
    PanelGeometry geometry;
    geometry.restore(QSettings());
    const QPointF origin = geometry.placeIn(QRectF(0, 0, 1000, 1000));
    return QStringLiteral("%1x%2 at %3,%4")
        .arg(geometry.currentSize().width())
        .arg(geometry.currentSize().height())
        .arg(origin.x())
        .arg(origin.y());
}

class WrongTypeTest : public ::testing::TestWithParam<WrongTypeCase> {
protected:
    test::IsolatedSettings settings;
};

TEST_P(WrongTypeTest, GivesTheDefaultWithOneLineNamingTheKeyAndLeavesTheValueStored)
{
    const WrongTypeCase &c = GetParam();
    QSettings().setValue(c.key, c.stored);
    for (auto it = c.alongside.cbegin(); it != c.alongside.cend(); ++it)
        QSettings().setValue(it.key(), it.value());
    settings.reopenAsNextLaunch();
    const QVariant asParsed = QSettings().value(c.key);

    const test::LogCapture log(KORVALT_APP_ID ".Defaults");
    EXPECT_EQ(c.read(), c.expected);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().at(0).message.contains(c.key)) << log.lines().at(0).message.toStdString();
    EXPECT_TRUE(log.lines().at(0).message.contains(QStringLiteral("default")))
        << log.lines().at(0).message.toStdString();

    settings.reopenAsNextLaunch();
    EXPECT_EQ(QSettings().value(c.key), asParsed);
}

INSTANTIATE_TEST_SUITE_P(Readers, WrongTypeTest,
    ::testing::Values(WrongTypeCase {"theme", ThemeManager::settingsKey, QStringLiteral("purple"),
                          [] { return rawValue(ThemeManager().currentTheme()); }, QStringLiteral("light")},
        WrongTypeCase {"language", LanguageManager::settingsKey, QStringLiteral("tlh"),
            [] { return rawValue(LanguageManager().currentLanguage()); }, QStringLiteral("system")},
        WrongTypeCase {"exclusionsAsData", QStringLiteral("settings.excludedBundleIds"), QByteArray("org.example.App"),
            [] { return QStringList(ExclusionSettings().excludedBundleIds().values()).join(','); }, QString()},
        WrongTypeCase {"blockStyle", QStringLiteral("appearance.blockStyle"), QStringLiteral("zigzag"),
            [] { return rawValue(AppearanceSettings::load().blockStyle); }, QStringLiteral("alternate")},
        // A junk place puts the panel where it goes by default, in the middle, not at an edge.
        WrongTypeCase {"relativePosition", QStringLiteral("panelRelativeX"), QStringLiteral("left"), placement,
            QStringLiteral("420x620 at 290,190"),
            {{QStringLiteral("hasCustomPosition"), true}, {QStringLiteral("panelRelativeY"), 0.0}}},
        WrongTypeCase {"customPositionFlag", QStringLiteral("hasCustomPosition"), QStringLiteral("maybe"), placement,
            QStringLiteral("420x620 at 290,190"),
            {{QStringLiteral("panelRelativeX"), 0.0}, {QStringLiteral("panelRelativeY"), 0.0}}},
        WrongTypeCase {"size", QStringLiteral("panelWidth"), QStringLiteral("wide"), placement,
            QStringLiteral("420x620 at 290,190"), {{QStringLiteral("panelHeight"), 700}}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
