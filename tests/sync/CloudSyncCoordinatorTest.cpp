#include "sync/CloudSyncCoordinator.h"

#include "history/Store.h"
#include "platform/fake/FakeCloudContainer.h"

#include "history/HistoryTestSupport.h"
#include "support/IsolatedSettings.h"
#include "support/LogCapture.h"
#include "support/ManualScheduler.h"
#include "sync/CloudSyncTestSupport.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvalt;
using platform::AccountStatus;
using platform::CloudError;
using platform::ServerChangeToken;
using State = CloudSyncCoordinator::SyncState;

namespace korvalt {
inline void PrintTo(const CloudSyncCoordinator::SyncState &state, std::ostream *out)
{
    *out << "state " << int(state.kind()) << " \"" << state.message().toStdString() << '"';
}
} // namespace korvalt

namespace {

const CloudError exists {platform::CloudErrorCode::serverRejectedRequest, QStringLiteral("already there")};
const CloudError refused {platform::CloudErrorCode::permissionFailure, QStringLiteral("access denied")};
const CloudError offline {platform::CloudErrorCode::networkFailure, QStringLiteral("no connection")};

// A value read the way the next launch reads it: a fresh settings object on the same file.
QVariant storedValue(const QString &key)
{
    QSettings().sync();
    return QSettings().value(key);
}

class CloudSyncTest : public ::testing::Test {
protected:
    std::unique_ptr<CloudSyncCoordinator> makeCoordinator(
        platform::CloudContainer *withContainer, QStringList environmentNames = {})
    {
        return std::make_unique<CloudSyncCoordinator>(store,
            CloudSyncCoordinator::Environment {.container = withContainer,
                .environmentNames = std::move(environmentNames),
                .scheduler = scheduler,
                .localize = [](const QString &key) { return QStringLiteral("<%1>").arg(key); }});
    }
    std::unique_ptr<CloudSyncCoordinator> startedCoordinator()
    {
        QSettings().setValue(QStringLiteral("settings.iCloudSyncEnabled"), true);
        auto coordinator = makeCoordinator(&container);
        settle();
        return coordinator;
    }
    // Runs everything due now: posted starts and every answer they lead to.
    void settle()
    {
        do {
            scheduler.advance(0);
            container.answerPending();
        } while (container.hasPending());
    }
    void advance(double seconds)
    {
        scheduler.advance(seconds);
        settle();
    }
    QStringList texts()
    {
        QStringList result;
        for (const ClipboardItem &item : store.items())
            result.append(item.text().value_or(QStringLiteral("<none>")));
        return result;
    }

    test::IsolatedSettings settings;
    test::KeychainScope keyring;
    QTemporaryDir dir;
    Store store {dir.filePath(QStringLiteral("history.json"))};
    test::ManualScheduler scheduler;
    platform::FakeCloudContainer container;
};

} // namespace

TEST_F(CloudSyncTest, CloudOffForTheProcessKeepsItDisabledAndOnlyStoresTheSwitch)
{
    struct Case {
        const char *name = "";
        bool withContainer = false;
        QStringList environment;
    };
    for (const Case &c : {Case {"test variable", true, {QStringLiteral("XCTestConfigurationFilePath")}},
             Case {"no container in this build", false, {}}}) {
        SCOPED_TRACE(c.name);
        test::LogCapture log(KORVALT_APP_ID ".CloudSync");
        QSettings().setValue(QStringLiteral("settings.iCloudSyncEnabled"), true);
        auto coordinator = makeCoordinator(c.withContainer ? &container : nullptr, c.environment);
        settle();
        EXPECT_EQ(coordinator->syncState(), State::disabled());
        EXPECT_EQ(coordinator->database(), nullptr);
        ASSERT_FALSE(log.lines().isEmpty());
        EXPECT_EQ(log.lines().first().type, QtInfoMsg);
        EXPECT_EQ(log.lines().first().message,
            QStringLiteral("CloudKit unavailable in this process (test/unsigned build) — sync disabled."));

        coordinator->setSyncEnabled(false);
        coordinator->setSyncEnabled(true);
        settle();
        EXPECT_EQ(storedValue(QStringLiteral("settings.iCloudSyncEnabled")).toBool(), true);
        EXPECT_EQ(coordinator->syncState(), State::disabled());
        EXPECT_FALSE(coordinator->isTimerRunning());
        EXPECT_EQ(container.accountRequests, 0);
    }
}

TEST_F(CloudSyncTest, CreationLeavesTheStoredSwitchAsItIsAndStartsOnlyWhenItIsOn)
{
    // "maybe" is no switch: off, with one line naming the key, and kept until the user sets it.
    for (const QVariant &stored : {QVariant(), QVariant(false), QVariant(QStringLiteral("maybe"))}) {
        test::storeOrRemove(QStringLiteral("settings.iCloudSyncEnabled"), stored);
        const test::LogCapture log(KORVALT_APP_ID ".Defaults");
        auto coordinator = makeCoordinator(&container);
        settle();
        EXPECT_FALSE(coordinator->syncEnabled());
        EXPECT_EQ(storedValue(QStringLiteral("settings.iCloudSyncEnabled")), stored);
        EXPECT_EQ(coordinator->syncState(), State::disabled());
        EXPECT_EQ(log.lines().size(), stored.typeId() == QMetaType::QString ? 1 : 0);
    }
    EXPECT_EQ(container.accountRequests, 0);

    auto started = startedCoordinator();
    EXPECT_EQ(container.accountRequests, 1);
    EXPECT_EQ(started->syncState(), State::idle());
}

TEST_F(CloudSyncTest, TheSwitchStoresItselfShowsCheckingAtOnceAndOffStopsTheTimer)
{
    auto coordinator = makeCoordinator(&container);
    coordinator->setSyncEnabled(true);
    EXPECT_EQ(coordinator->syncState(), State::checking());
    EXPECT_EQ(storedValue(QStringLiteral("settings.iCloudSyncEnabled")), QVariant(true));
    EXPECT_EQ(container.accountRequests, 0) << "the start chain runs after the call returns";
    settle();
    EXPECT_TRUE(coordinator->isTimerRunning());

    coordinator->setSyncEnabled(false);
    EXPECT_EQ(storedValue(QStringLiteral("settings.iCloudSyncEnabled")), QVariant(false));
    EXPECT_EQ(coordinator->syncState(), State::disabled());
    EXPECT_FALSE(coordinator->isTimerRunning());
    const qsizetype fetches = container.fetchedFrom.size();
    advance(600);
    EXPECT_EQ(container.fetchedFrom.size(), fetches);
}

TEST_F(CloudSyncTest, StartChainBranches)
{
    struct Case {
        const char *name;
        std::optional<CloudError> accountError;
        AccountStatus status;
        std::optional<CloudError> zoneError;
        std::optional<CloudError> subscriptionError;
        std::optional<CloudError> fetchError;
        State expected;
        bool timer;
        qsizetype fetches;
        QStringList log;
    };
    const QList<Case> cases {
        {"account request fails", offline, AccountStatus::couldNotDetermine, {}, {}, {}, State::error("no connection"),
            false, 0, {"Cloud sync start failed: no connection"}},
        {"no account", {}, AccountStatus::noAccount, {}, {}, {}, State::error("<sync.noAccount>"), false, 0,
            {"iCloud account not available: noAccount"}},
        {"zone and subscription already there", {}, AccountStatus::available, exists, exists, {}, State::idle(), true,
            1, {}},
        {"zone save fails", {}, AccountStatus::available, refused, {}, {}, State::error("access denied"), false, 0,
            {"Cloud sync start failed: access denied"}},
        {"subscription save fails", {}, AccountStatus::available, {}, refused, {}, State::idle(), true, 1,
            {"Could not create subscription: access denied"}},
        {"first fetch fails", {}, AccountStatus::available, {}, {}, offline, State::idle(), true, 1,
            {"Fetch changes failed: no connection"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        container = {};
        container.accountError = c.accountError;
        container.status = c.status;
        container.zoneError = c.zoneError;
        container.subscriptionError = c.subscriptionError;
        if (c.fetchError)
            container.fetchAnswers.push_back({.error = c.fetchError});
        test::LogCapture log(KORVALT_APP_ID ".CloudSync");
        auto coordinator = startedCoordinator();
        EXPECT_EQ(coordinator->syncState(), c.expected);
        EXPECT_EQ(coordinator->isTimerRunning(), c.timer);
        EXPECT_EQ(container.fetchedFrom.size(), c.fetches);
        EXPECT_EQ(log.criticalMessages(), c.log);
    }
}

TEST_F(CloudSyncTest, TheZoneAndSubscriptionAreTheNamedOnesOfTheCurrentUser)
{
    auto coordinator = startedCoordinator();
    ASSERT_EQ(container.savedZones.size(), 1);
    EXPECT_EQ(container.savedZones[0].zoneID.zoneName, QStringLiteral("ClipboardHistory"));
    EXPECT_EQ(container.savedZones[0].zoneID.ownerName, platform::currentUserDefaultName);
    ASSERT_EQ(container.savedSubscriptions.size(), 1);
    EXPECT_EQ(container.savedSubscriptions[0].subscriptionID, QStringLiteral("clipboard-changes"));
    EXPECT_EQ(container.savedSubscriptions[0].zoneID.zoneName, QStringLiteral("ClipboardHistory"));
    EXPECT_TRUE(container.savedSubscriptions[0].shouldSendContentAvailable);
}

TEST_F(CloudSyncTest, TheTimerFetchesEverySixtySecondsAndAFailureShowsUntilTheNextSuccess)
{
    container.fetchAnswers = {{.error = offline}, {.error = offline}, {}};
    auto coordinator = startedCoordinator();
    EXPECT_EQ(coordinator->syncState(), State::idle()) << "the start's failed fetch gives way to idle";

    advance(59.9);
    EXPECT_EQ(container.fetchedFrom.size(), 1);
    EXPECT_EQ(coordinator->syncState(), State::idle());
    scheduler.advance(0.1);
    EXPECT_EQ(coordinator->syncState(), State::syncing());
    settle();
    EXPECT_EQ(coordinator->syncState(), State::error("no connection"));

    advance(60);
    EXPECT_EQ(coordinator->syncState(), State::idle());
    advance(120);
    EXPECT_EQ(container.fetchedFrom.size(), 5);
}

TEST_F(CloudSyncTest, ARestartReplacesTheTimerInsteadOfAddingOne)
{
    auto coordinator = startedCoordinator();
    coordinator->startSync();
    settle();
    const qsizetype afterStarts = container.fetchedFrom.size();
    advance(60);
    EXPECT_EQ(container.fetchedFrom.size(), afterStarts + 1);
}

TEST_F(CloudSyncTest, TheTokenIsSavedAfterAFetchWithoutChangesAndKeptAfterAFailedOne)
{
    container.fetchAnswers = {{.token = ServerChangeToken {QStringLiteral("token-1")}}, {.error = offline},
        {.token = ServerChangeToken {QStringLiteral("token-2")}}};
    auto coordinator = startedCoordinator();
    EXPECT_EQ(storedValue(QStringLiteral("cloudSyncChangeToken")), QVariant(QStringLiteral("token-1")));
    EXPECT_EQ(container.fetchedFrom.value(0), std::nullopt);

    advance(60);
    EXPECT_EQ(storedValue(QStringLiteral("cloudSyncChangeToken")), QVariant(QStringLiteral("token-1")));

    // Off and on again fetches only what changed since the saved token.
    coordinator->setSyncEnabled(false);
    EXPECT_EQ(storedValue(QStringLiteral("cloudSyncChangeToken")), QVariant(QStringLiteral("token-1")));
    coordinator->setSyncEnabled(true);
    settle();
    ASSERT_EQ(container.fetchedFrom.size(), 3);
    EXPECT_EQ(container.fetchedFrom[1], ServerChangeToken {QStringLiteral("token-1")});
    EXPECT_EQ(container.fetchedFrom[2], ServerChangeToken {QStringLiteral("token-1")});
    EXPECT_EQ(storedValue(QStringLiteral("cloudSyncChangeToken")), QVariant(QStringLiteral("token-2")));
}

TEST_F(CloudSyncTest, AStoredTokenThatIsNoSyncTokenReadsAsNone)
{
    for (const QVariant &stored : {QVariant(QByteArray("\x01\x02", 2)), QVariant(42), QVariant(QString()),
             QVariant(QStringLiteral("two words")), QVariant(QString(5000, QLatin1Char('a')))}) {
        QSettings().setValue(QStringLiteral("cloudSyncChangeToken"), stored);
        QSettings().sync();
        EXPECT_EQ(CloudSyncCoordinator::loadChangeToken(), std::nullopt) << qPrintable(stored.toString().left(20));
    }
    QSettings().setValue(QStringLiteral("cloudSyncChangeToken"), QStringLiteral("AQID/+=="));
    EXPECT_EQ(CloudSyncCoordinator::loadChangeToken(), ServerChangeToken {QStringLiteral("AQID/+==")});
}

TEST_F(CloudSyncTest, AFetchWhoseStoreIsGoneMergesNothingAndStaysSyncing)
{
    container.fetchAnswers = {{},
        {.changedRecords = {test::textRecord(QUuid::createUuid(), QStringLiteral("late"))},
            .token = ServerChangeToken {QStringLiteral("late-token")}}};
    auto owned = std::make_unique<Store>(dir.filePath(QStringLiteral("other.json")));
    QSettings().setValue(QStringLiteral("settings.iCloudSyncEnabled"), true);
    CloudSyncCoordinator coordinator(
        *owned, {.container = &container, .environmentNames = {}, .scheduler = scheduler, .localize = {}});
    settle();
    scheduler.advance(60);
    owned.reset();
    container.answerPending();
    EXPECT_EQ(coordinator.syncState(), State::syncing());
    EXPECT_FALSE(storedValue(QStringLiteral("cloudSyncChangeToken")).isValid());
}

TEST_F(CloudSyncTest, MergeRules)
{
    const QUuid known = QUuid::createUuid();
    const QUuid pinnedLocal = QUuid::createUuid();
    const QUuid lockedLocal = QUuid::createUuid();
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    const QDateTime older = test::recordDate.addDays(-3);

    const auto local = [](const QUuid &id, const QString &text, bool pinned = false, bool locked = false) {
        ClipboardItem item = ClipboardItem::makeText(text);
        item.id = id;
        item.pinned = pinned;
        item.locked = locked;
        return item;
    };
    const auto withField = [](platform::CloudRecord record, const QString &name, const platform::CloudValue &value) {
        record.fields.insert(name, value);
        return record;
    };
    const auto without = [](platform::CloudRecord record, const QString &name) {
        record.fields.remove(name);
        return record;
    };
    const auto named = [](platform::CloudRecord record, const QString &name) {
        record.recordName = name;
        return record;
    };

    struct Case {
        const char *name;
        QList<ClipboardItem> before;
        platform::FakeCloudContainer::FetchAnswer answer;
        QStringList texts; // the history afterwards, newest first
        std::function<void(Store &)> check = {};
    };
    const QList<Case> cases {
        {"a known id is not applied again, whatever changed in the zone", {local(known, QStringLiteral("local text"))},
            {.changedRecords
                = {withField(test::textRecord(known, QStringLiteral("zone text")), "pinned", std::int64_t(1))}},
            {QStringLiteral("local text")}, [&](Store &s) { EXPECT_FALSE(s.items()[0].pinned); }},
        {"new records go on top in arrival order with their own dates", {local(known, QStringLiteral("local"))},
            {.changedRecords = {test::textRecord(first, QStringLiteral("first"), test::recordDate),
                 test::textRecord(second, QStringLiteral("second"), older)}},
            {QStringLiteral("second"), QStringLiteral("first"), QStringLiteral("local")},
            [&](Store &s) {
                EXPECT_EQ(s.items()[0].date, older);
                EXPECT_EQ(s.items()[1].date, test::recordDate);
                EXPECT_EQ(s.items()[0].id, second);
            }},
        {"a record equal to an unlocked local entry replaces it",
            {local(known, QStringLiteral("same")), local(pinnedLocal, QStringLiteral("other"))},
            {.changedRecords = {test::textRecord(first, QStringLiteral("same"))}},
            {QStringLiteral("same"), QStringLiteral("other")},
            [&](Store &s) {
                EXPECT_EQ(s.items()[0].id, first);
                EXPECT_FALSE(s.itemWithID(known));
            }},
        {"deletions remove pinned and locked entries alike; unknown and non-UUID names are skipped",
            {local(pinnedLocal, QStringLiteral("pinned"), true),
                local(lockedLocal, QStringLiteral("locked"), false, true), local(known, QStringLiteral("kept"))},
            {.deletedRecordNames = {pinnedLocal.toString(QUuid::WithoutBraces), QStringLiteral("not-a-uuid"),
                 QUuid::createUuid().toString(QUuid::WithoutBraces), lockedLocal.toString(QUuid::WithoutBraces)}},
            {QStringLiteral("kept")}},
        {"pinned as 2 pins, no pinned field does not; kind all is kept", {},
            {.changedRecords = {withField(test::textRecord(first, QStringLiteral("two")), "pinned", std::int64_t(2)),
                 withField(test::textRecord(second, QStringLiteral("all")), "kind", QStringLiteral("all"))}},
            {QStringLiteral("all"), QStringLiteral("two")},
            [&](Store &s) {
                EXPECT_FALSE(s.items()[0].pinned);
                EXPECT_EQ(s.items()[0].kind, ClipboardItem::Kind::all);
                EXPECT_TRUE(s.items()[1].pinned);
            }},
        {"records that cannot be mapped are skipped, the rest still apply", {},
            {.changedRecords = {named(test::textRecord(first, QStringLiteral("no uuid")), "record-1"),
                 without(test::textRecord(QUuid::createUuid(), QStringLiteral("no kind")), "kind"),
                 withField(
                     test::textRecord(QUuid::createUuid(), QStringLiteral("bad kind")), "kind", QStringLiteral("Text")),
                 without(test::textRecord(QUuid::createUuid(), QStringLiteral("no date")), "createdAt"),
                 test::textRecord(second, QStringLiteral("good"))}},
            {QStringLiteral("good")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store.replaceAll(c.before);
        container = {};
        container.fetchAnswers.push_back(c.answer);
        QSettings().setValue(QStringLiteral("settings.iCloudSyncEnabled"), true);
        auto coordinator = makeCoordinator(&container);
        settle();
        EXPECT_EQ(coordinator->syncState(), State::idle());
        EXPECT_EQ(texts(), c.texts);
        if (c.check)
            c.check(store);
    }
}

TEST_F(CloudSyncTest, MergedEntriesReachTheHistoryFile)
{
    container.fetchAnswers = {{.changedRecords = {test::textRecord(QUuid::createUuid(), QStringLiteral("synced"))}}};
    auto coordinator = startedCoordinator();
    store.saveNow();
    Store reloaded(dir.filePath(QStringLiteral("history.json")));
    ASSERT_EQ(reloaded.items().size(), 1);
    EXPECT_EQ(reloaded.items()[0].text(), QStringLiteral("synced"));
}
