#include "core/SettingsSchema.h"

#include "support/IsolatedSettings.h"
#include "support/LogCapture.h"

#include <QSettings>

#include <gtest/gtest.h>

using namespace korvalt;

namespace {

// A count of items stored in a form of its own: "n items".
std::optional<int> storedCount(const QVariant &stored)
{
    const QString text = stored.toString();
    if (stored.typeId() != QMetaType::QString || !text.endsWith(QLatin1String(" items")))
        return std::nullopt;
    bool ok = false;
    const int count = text.chopped(6).toInt(&ok);
    return ok ? std::optional(count) : std::nullopt;
}

QVariant countStoredForm(const int &count)
{
    return QStringLiteral("%1 items").arg(count);
}

constexpr SettingKey<int> count {"test.count", 3, storedCount, "a count", "the default 3", countStoredForm};
constexpr SettingKey<bool> flag {"test.flag", true, storedBoolean, "a Boolean", "the default true"};
const SettingKey<QDateTime> stamp {"test.stamp", {}, storedDate, "a date", "no date"};
// Made by the program: none when unreadable, without a line.
const SettingKey<QString> token {"test.token", {}, storedText, nullptr, nullptr};

class SettingsSchemaTest : public ::testing::Test {
protected:
    test::IsolatedSettings settings;
    const test::LogCapture log {KORVALT_APP_ID ".Defaults"};
};

TEST_F(SettingsSchemaTest, StoredValuesReadBackAtTheNextLaunchInTheirStoredForms)
{
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    storeSetting(count, 12);
    storeSetting(flag, false);
    storeSetting(stamp, std::optional(when));
    settings.reopenAsNextLaunch();

    EXPECT_EQ(QSettings().value(QStringLiteral("test.count")), QStringLiteral("12 items"));
    EXPECT_EQ(readSetting(count), 12);
    EXPECT_FALSE(readSetting(flag));
    EXPECT_EQ(readStoredSetting(stamp), when);

    storeSetting(stamp, std::optional<QDateTime>());
    settings.reopenAsNextLaunch();
    EXPECT_FALSE(QSettings().contains(QStringLiteral("test.stamp")));
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(SettingsSchemaTest, AbsentValuesGiveTheFallbackWithoutALine)
{
    EXPECT_EQ(readSetting(count), 3);
    EXPECT_TRUE(readSetting(flag));
    EXPECT_EQ(readStoredSetting(stamp), std::nullopt);
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(SettingsSchemaTest, AnUnreadableValueGivesTheFallbackWithOneLineAndStaysStored)
{
    QSettings().setValue(QStringLiteral("test.count"), QStringLiteral("many"));
    settings.reopenAsNextLaunch();

    EXPECT_EQ(readSetting(count), 3);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().at(0).message,
        QStringLiteral(
            "Ignoring the stored test.count, which is not a count; using the default 3 until it is changed"));
    settings.reopenAsNextLaunch();
    EXPECT_EQ(QSettings().value(QStringLiteral("test.count")), QStringLiteral("many"));
}

TEST_F(SettingsSchemaTest, AValueTheProgramMakesIsNoneWhenUnreadableWithoutALine)
{
    QSettings().setValue(QStringLiteral("test.token"), QByteArray("\x01\x02"));
    settings.reopenAsNextLaunch();

    EXPECT_EQ(readStoredSetting(token), std::nullopt);
    EXPECT_TRUE(log.lines().isEmpty());
}

} // namespace
