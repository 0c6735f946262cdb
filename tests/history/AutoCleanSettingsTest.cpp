#include "history/AutoCleanSettings.h"

#include "HistoryTestSupport.h"
#include "support/IsolatedSettings.h"

#include <QSettings>

#include <gtest/gtest.h>

using namespace korvalt;
using Mode = AutoCleanMode;

namespace {

const QDateTime stamp(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);

class AutoCleanSettingsTest : public ::testing::Test {
protected:
    test::IsolatedSettings isolated;
};

TEST(AutoCleanMode, AcceptsExactlyTheFourRawValues)
{
    for (const Mode mode : allAutoCleanModes)
        EXPECT_EQ(autoCleanModeFromRawValue(rawValue(mode)), mode);
    for (const char *text : {"Daily", "DAILY", " daily", "", "monthly", "on_launch"})
        EXPECT_EQ(autoCleanModeFromRawValue(QString::fromLatin1(text)), std::nullopt) << text;
}

TEST_F(AutoCleanSettingsTest, NothingStoredIsTheDefault)
{
    EXPECT_EQ(AutoCleanSettings::load(), AutoCleanSettings {});
}

TEST_F(AutoCleanSettingsTest, SavedSettingsReadBackInTheNextLaunch)
{
    const AutoCleanSettings saved {{Mode::onLaunch, Mode::weekly}, true, stamp, std::nullopt, stamp.addDays(-3)};
    AutoCleanSettings::save(saved);
    isolated.reopenAsNextLaunch();
    EXPECT_EQ(AutoCleanSettings::load(), saved);
}

TEST_F(AutoCleanSettingsTest, SavingWithoutDatesRemovesTheirKeys)
{
    AutoCleanSettings::save({{Mode::daily}, false, stamp, stamp, stamp});
    AutoCleanSettings::save({{Mode::daily}, false, std::nullopt, std::nullopt, std::nullopt});
    isolated.reopenAsNextLaunch();
    QSettings settings;
    for (const QString &key : {QStringLiteral("settings.autoClean.lastRunAt"),
             QStringLiteral("settings.autoClean.lastDailyRunAt"), QStringLiteral("settings.autoClean.lastWeeklyRunAt")})
        EXPECT_FALSE(settings.contains(key)) << key.toStdString();
    EXPECT_EQ(settings.value(QStringLiteral("settings.autoClean.modes")).toByteArray(), QByteArray(R"(["daily"])"));
}

struct Migration {
    const char *name;
    QVariant modes; // invalid: absent
    QVariant legacy;
    std::set<Mode> expectedModes;
    bool migrates;
};

class AutoCleanMigration : public AutoCleanSettingsTest, public ::testing::WithParamInterface<Migration> { };

TEST_P(AutoCleanMigration, TheOlderSingleModeIsTurnedIntoTheNewForm)
{
    const Migration &row = GetParam();
    test::storeOrRemove(QStringLiteral("settings.autoClean.modes"), row.modes);
    test::storeOrRemove(QStringLiteral("settings.autoClean.mode"), row.legacy);
    QSettings().setValue(QStringLiteral("settings.autoClean.lastRunAt"), stamp);
    QSettings().setValue(QStringLiteral("settings.autoClean.confirm"), true);
    isolated.reopenAsNextLaunch();

    const AutoCleanSettings loaded = AutoCleanSettings::load();
    EXPECT_EQ(loaded.modes, row.expectedModes);
    EXPECT_TRUE(loaded.confirm);
    EXPECT_EQ(loaded.lastRunAt, stamp);
    const std::optional<QDateTime> carried = row.migrates ? std::optional(stamp) : std::nullopt;
    EXPECT_EQ(loaded.lastDailyRunAt, carried);
    EXPECT_EQ(loaded.lastWeeklyRunAt, carried);

    isolated.reopenAsNextLaunch();
    QSettings settings;
    EXPECT_EQ(settings.contains(QStringLiteral("settings.autoClean.mode")), !row.migrates && row.legacy.isValid());
    if (row.migrates) {
        EXPECT_EQ(AutoCleanSettings::load(), loaded) << "the new form is stored";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoCleanMigration,
    ::testing::Values(Migration {"daily", {}, QStringLiteral("daily"), {Mode::daily}, true},
        Migration {"onLaunch", {}, QStringLiteral("onLaunch"), {Mode::onLaunch}, true},
        Migration {"weekly", {}, QStringLiteral("weekly"), {Mode::weekly}, true},
        Migration {"none", {}, QStringLiteral("none"), {}, false},
        Migration {"unknown", {}, QStringLiteral("hourly"), {}, false}, Migration {"absent", {}, {}, {}, false},
        Migration {"brokenNewFormFallsBack", QByteArray("[\"daily\""), QStringLiteral("weekly"), {Mode::weekly}, true},
        Migration {"newFormWins", QByteArray(R"(["onLaunch"])"), QStringLiteral("daily"), {Mode::onLaunch}, false}),
    [](const auto &info) { return std::string(info.param.name); });

struct BadValue {
    const char *name;
    QString key;
    QVariant stored;
};

class AutoCleanBadValue : public AutoCleanSettingsTest, public ::testing::WithParamInterface<BadValue> { };

TEST_P(AutoCleanBadValue, LoadsAsTheDefaultWithOneLogLineAndWritesNothingBack)
{
    QSettings().setValue(GetParam().key, GetParam().stored);
    isolated.reopenAsNextLaunch();
    const test::LogCapture log(KORVALT_APP_ID ".Defaults");

    EXPECT_EQ(AutoCleanSettings::load(), AutoCleanSettings {});
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_EQ(QSettings().allKeys(), QStringList {GetParam().key});
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoCleanBadValue,
    ::testing::Values(
        BadValue {"unknownMode", QStringLiteral("settings.autoClean.modes"), QByteArray(R"(["daily","hourly"])")},
        BadValue {"modesNotAnArray", QStringLiteral("settings.autoClean.modes"), QByteArray(R"({"daily":true})")},
        BadValue {"modeNotAString", QStringLiteral("settings.autoClean.modes"), QByteArray(R"(["daily",7])")},
        BadValue {"modesNotJson", QStringLiteral("settings.autoClean.modes"), QByteArray("\x01\xff garbage")},
        BadValue {"modesANumber", QStringLiteral("settings.autoClean.modes"), 42},
        BadValue {"confirmText", QStringLiteral("settings.autoClean.confirm"), QStringLiteral("yes")},
        BadValue {"dateText", QStringLiteral("settings.autoClean.lastRunAt"), QStringLiteral("yesterday")},
        BadValue {"dateNumber", QStringLiteral("settings.autoClean.lastRunAt"), -86400}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
