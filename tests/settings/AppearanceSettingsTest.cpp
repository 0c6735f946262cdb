#include "settings/AppearanceSettings.h"

#include "support/IsolatedSettings.h"

#include <QSettings>

#include <gtest/gtest.h>

using namespace korvalt;

namespace {

const std::array<QColor, 6> &palette()
{
    return AppearanceSettings::palette();
}

} // namespace

TEST(AppearanceSettings, PaletteHoldsTheSixColoursInOrder)
{
    EXPECT_EQ(palette()[0], QColor::fromRgbF(0.2f, 0.2f, 0.2f));
    EXPECT_EQ(palette()[2], QColor::fromRgbF(0.2f, 0.3f, 0.6f));
    EXPECT_EQ(palette()[5], QColor::fromRgbF(0.4f, 0.2f, 0.6f));
}

struct SnapCase {
    const char *name;
    std::optional<QColor> color;
    size_t expectedEntry;
    friend void PrintTo(const SnapCase &c, std::ostream *os) { *os << c.name; }
};

class NearestPaletteColor : public ::testing::TestWithParam<SnapCase> { };

TEST_P(NearestPaletteColor, SnapsToTheNearestEntry)
{
    EXPECT_EQ(AppearanceSettings::nearestPaletteColor(GetParam().color), palette()[GetParam().expectedEntry]);
}

INSTANTIATE_TEST_SUITE_P(Colours, NearestPaletteColor,
    ::testing::Values(SnapCase {"none", std::nullopt, 0}, SnapCase {"invalid", QColor(), 0},
        SnapCase {"pureRed", QColor::fromRgbF(1, 0, 0), 4}, SnapCase {"paletteEntryItself", palette()[3], 3},
        SnapCase {"opacityIgnored", QColor::fromRgbF(0.2f, 0.3f, 0.6f, 0.1f), 2},
        // Halfway between entries 0 (0.2) and 1 (0.35) in every component: the earlier entry wins.
        SnapCase {"tieGoesToEarlierEntry", QColor::fromRgbF(0.275f, 0.275f, 0.275f), 0},
        SnapCase {"otherColourModel", QColor::fromHsvF(0.75f, 0.67f, 0.6f), 5}),
    [](const auto &info) { return std::string(info.param.name); });

class AppearanceLoad : public ::testing::Test {
protected:
    test::IsolatedSettings settings;
};

TEST_F(AppearanceLoad, EmptySettingsGiveAlternateAndEntryZero)
{
    const AppearanceSettings loaded = AppearanceSettings::load();
    EXPECT_EQ(loaded.blockStyle, BlockStyle::alternate);
    EXPECT_EQ(loaded.colorA, palette()[0]);
    EXPECT_EQ(loaded.colorB, palette()[0]);
    EXPECT_EQ(loaded.singleColor, palette()[0]);
}

TEST_F(AppearanceLoad, BlockStyleIsSingleOnlyWhenExactlySingle)
{
    const std::pair<QString, BlockStyle> cases[] = {
        {QStringLiteral("single"), BlockStyle::single},
        {QStringLiteral("Single"), BlockStyle::alternate},
        {QStringLiteral("alternate"), BlockStyle::alternate},
        {QStringLiteral("stripes"), BlockStyle::alternate},
    };
    for (const auto &[stored, expected] : cases) {
        QSettings().setValue(QStringLiteral("appearance.blockStyle"), stored);
        EXPECT_EQ(AppearanceSettings::load().blockStyle, expected) << qPrintable(stored);
    }
}

TEST_F(AppearanceLoad, StoredColoursSnapToThePalette)
{
    QSettings stored;
    stored.setValue(QStringLiteral("appearance.colorA"), QByteArray("[1, 0, 0]"));
    stored.setValue(QStringLiteral("appearance.colorB"), QByteArray("[0.1, 0.4, 0.1, 1]"));
    stored.setValue(QStringLiteral("appearance.singleColor"), QByteArray("[0.45, 0.15, 0.7, 0.5]"));
    const AppearanceSettings loaded = AppearanceSettings::load();
    EXPECT_EQ(loaded.colorA, palette()[4]);
    EXPECT_EQ(loaded.colorB, palette()[3]);
    EXPECT_EQ(loaded.singleColor, palette()[5]);
}

TEST_F(AppearanceLoad, UnreadableColourDataGivesEntryZero)
{
    const QVariant unreadable[] = {
        QByteArray("bplist00 not a colour"),
        QByteArray("[1, 0]"),
        QByteArray("[1, 0, 0, 1, 1]"),
        QByteArray("[\"1\", 0, 0]"),
        QByteArray("{\"r\": 1}"),
        QByteArray(),
        QStringLiteral("[1, 0, 0]"), // text, not data
        42,
    };
    for (const QVariant &value : unreadable) {
        QSettings().setValue(QStringLiteral("appearance.colorA"), value);
        EXPECT_EQ(AppearanceSettings::load().colorA, palette()[0]) << qPrintable(value.toString());
    }
}
