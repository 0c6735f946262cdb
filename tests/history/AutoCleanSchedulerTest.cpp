#include "history/AutoCleanScheduler.h"

#include "HistoryTestSupport.h"
#include "core/NotificationCenter.h"
#include "history/Store.h"
#include "support/ManualScheduler.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvalt;
using Mode = AutoCleanMode;

namespace {

const QDateTime start(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

ClipboardItem entry(const QString &text, bool pinned = false, bool locked = false)
{
    ClipboardItem item = ClipboardItem::makeText(text);
    item.pinned = pinned;
    item.locked = locked;
    return item;
}

QStringList textsOf(const QList<ClipboardItem> &items)
{
    QStringList texts;
    for (const ClipboardItem &item : items)
        texts.append(item._text.value_or(QString()));
    return texts;
}

struct Due {
    const char *name;
    std::set<Mode> modes;
    std::optional<qint64> dailyAge; // seconds since the last pass; none: never ran
    std::optional<qint64> weeklyAge;
    AutoCleanScheduler::DueRuns expected;
};

class AutoCleanDueRuns : public ::testing::TestWithParam<Due> { };

TEST_P(AutoCleanDueRuns, FollowTheChosenModesAndTheAgeOfTheLastPass)
{
    const Due &row = GetParam();
    AutoCleanSettings settings;
    settings.modes = row.modes;
    if (row.dailyAge)
        settings.lastDailyRunAt = start.addSecs(-*row.dailyAge);
    if (row.weeklyAge)
        settings.lastWeeklyRunAt = start.addSecs(-*row.weeklyAge);
    EXPECT_EQ(AutoCleanScheduler::dueRuns(settings, start), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoCleanDueRuns,
    ::testing::Values(Due {"dailyJustUnderADay", {Mode::daily}, 86'399, {}, {false, false}},
        Due {"dailyExactlyADay", {Mode::daily}, 86'400, {}, {true, false}},
        Due {"dailyNeverRan", {Mode::daily}, {}, {}, {true, false}},
        Due {"weeklyJustUnderAWeek", {Mode::weekly}, {}, 604'799, {false, false}},
        Due {"weeklyExactlyAWeek", {Mode::weekly}, {}, 604'800, {false, true}},
        Due {"weeklyNeverRan", {Mode::weekly}, {}, {}, {false, true}},
        Due {"bothDue", {Mode::daily, Mode::weekly}, 90'000, 700'000, {true, true}},
        Due {"datesWithoutTheirModes", {Mode::onLaunch}, {}, {}, {false, false}},
        Due {"noModes", {}, {}, {}, {false, false}},
        Due {"lastRunInTheFuture", {Mode::daily, Mode::weekly}, -3600, -86'400 * 400, {true, true}}),
    [](const auto &info) { return std::string(info.param.name); });

struct Keep {
    const char *name;
    std::set<Mode> modes;
    QStringList expected;
};

class AutoCleanItemsToKeep : public ::testing::TestWithParam<Keep> { };

TEST_P(AutoCleanItemsToKeep, KeepPinnedAndLockedInOrderUnlessNothingIsChosen)
{
    const QList<ClipboardItem> entries {entry(QStringLiteral("a")), entry(QStringLiteral("pinned"), true),
        entry(QStringLiteral("b")), entry(QStringLiteral("locked"), false, true),
        entry(QStringLiteral("both"), true, true)};
    AutoCleanSettings settings;
    settings.modes = GetParam().modes;
    const auto isLocked = [](const ClipboardItem &item) { return item.locked; };
    EXPECT_EQ(textsOf(AutoCleanScheduler::itemsToKeep(settings, entries, isLocked)), GetParam().expected);
}

const QStringList everything {"a", "pinned", "b", "locked", "both"};
const QStringList marked {"pinned", "locked", "both"};

INSTANTIATE_TEST_SUITE_P(Cases, AutoCleanItemsToKeep,
    ::testing::Values(Keep {"noModes", {}, everything}, Keep {"noneAlone", {Mode::none}, everything},
        Keep {"noneWithDaily", {Mode::none, Mode::daily}, everything}, Keep {"daily", {Mode::daily}, marked},
        Keep {"onLaunch", {Mode::onLaunch}, marked}),
    [](const auto &info) { return std::string(info.param.name); });

// A store with a few entries, a hand-moved clock and an owner that keeps the settings.
class AutoCleanSchedulerTest : public ::testing::Test {
protected:
    AutoCleanSchedulerTest()
    {
        NotificationCenter::defaultCenter().addObserver(
            Notifications::historyCleaned, [this](const QVariantMap &) { ++cleanedPosts; },
            NotificationCenter::Delivery::postingThread, &owner);
        store.replaceAll({entry(QStringLiteral("new")), entry(QStringLiteral("pinned"), true),
            entry(QStringLiteral("old")), entry(QStringLiteral("locked"), false, true)});
    }

    AutoCleanScheduler::Hooks hooks()
    {
        return {[this] { return settings; },
            [this](const AutoCleanSettings &changed) {
                settings = changed;
                ++settingsWrites;
            },
            [this] {
                ++confirmations;
                if (duringConfirmation)
                    duringConfirmation();
                return userConfirms;
            }};
    }

    QStringList storeTexts() { return textsOf(store.items()); }

    test::KeychainScope keyring;
    QTemporaryDir dir;
    Store store {dir.filePath(QStringLiteral("history.json"))};
    test::ManualScheduler clock {start};
    AutoCleanSettings settings;
    AutoCleanScheduler scheduler {store, clock, hooks()};
    int settingsWrites = 0;
    int confirmations = 0;
    int cleanedPosts = 0;
    bool userConfirms = true;
    std::function<void()> duringConfirmation;
    QObject owner;
};

TEST_F(AutoCleanSchedulerTest, APassRemovesWhatIsNeitherPinnedNorLockedAndStampsOnlyItsOwnDates)
{
    settings.modes = {Mode::onLaunch};
    scheduler.performClean(false, false);

    EXPECT_EQ(storeTexts(), (QStringList {"pinned", "locked"}));
    EXPECT_EQ(settings.lastRunAt, start);
    EXPECT_EQ(settings.lastDailyRunAt, std::nullopt);
    EXPECT_EQ(settings.lastWeeklyRunAt, std::nullopt);
    EXPECT_EQ(cleanedPosts, 1);
    EXPECT_EQ(confirmations, 0);
}

TEST_F(AutoCleanSchedulerTest, AnEntryUnlockedOnlyForNowIsKeptAsLocked)
{
    store.unlockForNow(store.items().at(3));
    ASSERT_FALSE(store.items().at(3).locked);
    settings.modes = {Mode::onLaunch};
    scheduler.performClean(false, false);
    EXPECT_EQ(storeTexts(), (QStringList {"pinned", "locked"}));
}

TEST_F(AutoCleanSchedulerTest, DailyAndWeeklyDueTogetherRunOnePassWithOneTime)
{
    settings.modes = {Mode::daily, Mode::weekly};
    scheduler.start();

    EXPECT_EQ(cleanedPosts, 1);
    EXPECT_EQ(settingsWrites, 1);
    EXPECT_EQ(settings.lastRunAt, start);
    EXPECT_EQ(settings.lastDailyRunAt, start);
    EXPECT_EQ(settings.lastWeeklyRunAt, start);
}

TEST_F(AutoCleanSchedulerTest, APassWithNothingToRemoveAsksNothingPostsNothingAndStillStamps)
{
    settings.modes = {Mode::none, Mode::daily};
    settings.confirm = true;
    scheduler.performClean(true, false);

    EXPECT_EQ(storeTexts().size(), 4);
    EXPECT_EQ(confirmations, 0);
    EXPECT_EQ(cleanedPosts, 0);
    EXPECT_EQ(settings.lastDailyRunAt, start);
    EXPECT_EQ(settings.lastRunAt, start);
}

TEST_F(AutoCleanSchedulerTest, ADeclinedConfirmationRemovesAndStampsNothingAndAsksAgainAnHourLater)
{
    settings.modes = {Mode::daily};
    settings.confirm = true;
    userConfirms = false;
    scheduler.start();

    EXPECT_EQ(confirmations, 1);
    EXPECT_EQ(storeTexts().size(), 4);
    EXPECT_EQ(settingsWrites, 0);
    EXPECT_EQ(settings.lastRunAt, std::nullopt);
    EXPECT_EQ(cleanedPosts, 0);

    userConfirms = true;
    clock.advance(AutoCleanScheduler::checkInterval);
    EXPECT_EQ(confirmations, 2);
    EXPECT_EQ(storeTexts(), (QStringList {"pinned", "locked"}));
    EXPECT_EQ(settings.lastDailyRunAt, start.addSecs(3600));
    EXPECT_EQ(cleanedPosts, 1);
}

TEST_F(AutoCleanSchedulerTest, TheHourlyCheckRunsADailyPassOnceADayHasPassed)
{
    settings.modes = {Mode::daily};
    settings.lastDailyRunAt = start.addSecs(-3600);
    scheduler.start();
    EXPECT_TRUE(scheduler.isChecking());
    EXPECT_EQ(settingsWrites, 0);

    clock.advance(22 * 3600);
    EXPECT_EQ(settingsWrites, 0) << "23 hours after the last pass";
    clock.advance(3600);
    EXPECT_EQ(settingsWrites, 1);
    EXPECT_EQ(settings.lastDailyRunAt, start.addSecs(23LL * 3600));
    clock.advance(23 * 3600);
    EXPECT_EQ(settingsWrites, 1);
}

TEST_F(AutoCleanSchedulerTest, OnlyDailyOrWeeklyKeepAnHourlyCheck)
{
    for (const std::set<Mode> &modes : {std::set<Mode> {}, {Mode::onLaunch}, {Mode::none}}) {
        settings.modes = modes;
        scheduler.start();
        EXPECT_FALSE(scheduler.isChecking());
    }
    settings.modes = {Mode::weekly};
    scheduler.start();
    EXPECT_TRUE(scheduler.isChecking());
    settings.modes = {};
    scheduler.start();
    EXPECT_FALSE(scheduler.isChecking()) << "a restart replaces the check";
    clock.advance(10 * AutoCleanScheduler::checkInterval);
    EXPECT_EQ(settingsWrites, 1) << "only the pass that was due when the weekly mode started";
}

TEST_F(AutoCleanSchedulerTest, StoppingEndsTheHourlyCheck)
{
    settings.modes = {Mode::daily};
    scheduler.start();
    scheduler.stop();
    settings.lastDailyRunAt.reset();
    clock.advance(48 * 3600);
    EXPECT_EQ(settingsWrites, 1);
}

TEST_F(AutoCleanSchedulerTest, AnswerKeepsWhatChangedWhileTheQuestionWasOpen)
{
    settings.modes = {Mode::weekly};
    settings.confirm = true;
    duringConfirmation = [this] {
        // The poll and the panel keep running under the modal question, and so does the check.
        store.add(entry(QStringLiteral("pinned while asked")));
        store.togglePin(store.items().first());
        scheduler.tick();
    };
    scheduler.performClean(false, true);

    EXPECT_EQ(confirmations, 1);
    EXPECT_EQ(storeTexts(), (QStringList {"pinned while asked", "pinned", "locked"}));
    EXPECT_EQ(settingsWrites, 1);
}

} // namespace
