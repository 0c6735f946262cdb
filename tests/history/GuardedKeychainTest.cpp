#include "history/GuardedKeychain.h"

#include "HistoryTestSupport.h"
#include "history/Store.h"
#include "support/EventLoop.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace korvalt;
using namespace std::chrono_literals;
using platform::KeychainOutcome;
using platform::KeychainResult;

namespace {

// A keyring whose answer the test sets from the main thread while the probe asks from its own.
class StallingKeychain final : public platform::Keychain {
public:
    KeychainResult prepare() override
    {
        ++calls;
        std::lock_guard lock(mutex);
        return {stalled ? KeychainOutcome::NoAnswer : KeychainOutcome::Done, {}};
    }
    CopyResult copyMatching(const QString &service, const QString &account) override
    {
        ++calls;
        std::lock_guard lock(mutex);
        if (stalled)
            return {KeychainOutcome::NoAnswer, std::nullopt, {}};
        return backing.copyMatching(service, account);
    }
    KeychainResult deleteItem(const QString &service, const QString &account) override
    {
        ++calls;
        std::lock_guard lock(mutex);
        return stalled ? KeychainResult {KeychainOutcome::NoAnswer, {}} : backing.deleteItem(service, account);
    }
    KeychainResult add(const QString &service, const QString &account, const QByteArray &data) override
    {
        ++calls;
        std::lock_guard lock(mutex);
        return stalled ? KeychainResult {KeychainOutcome::NoAnswer, {}} : backing.add(service, account, data);
    }
    void setStalled(bool value)
    {
        std::lock_guard lock(mutex);
        stalled = value;
    }

    std::atomic<int> calls = 0;
    std::mutex mutex;
    bool stalled = false;
    platform::FakeKeychain backing;
};

class GuardedKeychainTest : public ::testing::Test {
protected:
    const QString service = QStringLiteral("service"), account = QStringLiteral("account");
    StallingKeychain inner;
    std::shared_ptr<test::ManualSaveClock> clock = std::make_shared<test::ManualSaveClock>();
    GuardedKeychain guarded {inner, clock};
};

} // namespace

TEST_F(GuardedKeychainTest, AnswersOtherThanATimeOutPassThroughAndKeepItAsked)
{
    inner.backing.copyOutcome = KeychainOutcome::Locked;
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(guarded.copyMatching(service, account).outcome, KeychainOutcome::Locked);
    EXPECT_EQ(inner.calls, 3);
    EXPECT_TRUE(guarded.answering());
}

TEST_F(GuardedKeychainTest, AfterOneTimeOutTheKeyringIsNotAskedAgainUntilAProbeFindsItAnswering)
{
    ASSERT_EQ(guarded.add(service, account, "key").outcome, KeychainOutcome::Done);
    inner.setStalled(true);
    int answered = 0;
    guarded.setOnAnswering([&] { ++answered; });

    EXPECT_EQ(guarded.copyMatching(service, account).outcome, KeychainOutcome::NoAnswer);
    const int callsAfterTimeOut = inner.calls;
    EXPECT_EQ(guarded.copyMatching(service, account).outcome, KeychainOutcome::NoAnswer);
    EXPECT_EQ(guarded.add(service, account, "other").outcome, KeychainOutcome::NoAnswer);
    EXPECT_EQ(guarded.deleteItem(service, account).outcome, KeychainOutcome::NoAnswer);
    EXPECT_EQ(inner.calls, callsAfterTimeOut) << "the main thread asked a keyring that had just timed out";

    // The probe asks once per interval, and finds it still stalled.
    clock->advance(GuardedKeychain::probeInterval);
    ASSERT_TRUE(test::processEventsUntil([&] { return inner.calls == callsAfterTimeOut + 1; }));
    EXPECT_FALSE(guarded.answering());

    inner.setStalled(false);
    inner.backing.copyOutcome = KeychainOutcome::Locked; // any answer at all counts: a locked keyring answers
    clock->advance(GuardedKeychain::probeInterval);
    ASSERT_TRUE(test::processEventsUntil([&] { return answered == 1; }));
    EXPECT_TRUE(guarded.answering());
    inner.backing.copyOutcome.reset();
    EXPECT_EQ(guarded.copyMatching(service, account).data, QByteArray("key"));
}

TEST_F(GuardedKeychainTest, AConnectionThatCannotBeOpenedInTimeCountsAsATimeOut)
{
    inner.setStalled(true);
    EXPECT_EQ(guarded.prepare().outcome, KeychainOutcome::NoAnswer);
    EXPECT_EQ(guarded.copyMatching(service, account).outcome, KeychainOutcome::NoAnswer);
    EXPECT_EQ(inner.calls, 1);
    inner.setStalled(false);
    clock->advance(GuardedKeychain::probeInterval);
    ASSERT_TRUE(test::processEventsUntil([&] { return guarded.answering(); }));
    EXPECT_EQ(inner.calls, 2);
}

// The history loads on a thread of its own while the main thread may ask the keyring too: a
// second caller waits its turn and is not told that the keyring did not answer.
TEST_F(GuardedKeychainTest, ACallerThatFindsTheKeyringBusyWaitsItsTurn)
{
    ASSERT_EQ(inner.backing.add(service, account, "key").outcome, KeychainOutcome::Done);
    std::atomic<bool> secondCalling = false;
    std::atomic<bool> secondAnswered = false;
    std::thread first;
    {
        std::unique_lock hold(inner.mutex);
        first = std::thread([&] { EXPECT_EQ(guarded.copyMatching(service, account).data, QByteArray("key")); });
        while (inner.calls == 0)
            std::this_thread::yield();
        std::thread second([&] {
            secondCalling = true;
            EXPECT_EQ(guarded.copyMatching(service, account).data, QByteArray("key"));
            secondAnswered = true;
        });
        // While the first call is under way the second one must not come back.
        while (!secondCalling)
            std::this_thread::yield();
        for (int turn = 0; turn < 10000 && !secondAnswered; ++turn)
            std::this_thread::yield();
        EXPECT_FALSE(secondAnswered);
        hold.unlock();
        second.join();
    }
    first.join();
    EXPECT_TRUE(guarded.answering());
}

// The store's view: a stalled keyring at launch keeps the sealed file; once the keyring answers
// again, the history comes back without waiting for the next copy.
TEST_F(GuardedKeychainTest, TheStoreLoadsItsKeptHistoryWhenTheKeyringAnswersAgain)
{
    EncryptionManager::shared().setKeychain(&guarded);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.json"));
    auto saveClock = std::make_shared<test::ManualSaveClock>();
    {
        Store first(path, saveClock);
        first.add(ClipboardItem::makeText(QStringLiteral("before")));
        first.saveNow();
    }
    inner.setStalled(true);
    Store store(path, saveClock);
    guarded.setOnAnswering([&] { store.retryHeldChanges(); });
    EXPECT_TRUE(store.items().isEmpty());
    const int callsAfterTimeOut = inner.calls;
    store.add(ClipboardItem::makeText(QStringLiteral("meantime")));
    EXPECT_EQ(inner.calls, callsAfterTimeOut);

    inner.setStalled(false);
    clock->advance(GuardedKeychain::probeInterval);
    ASSERT_TRUE(test::processEventsUntil([&] { return store.items().size() == 2; }));
    saveClock->advance(Store::saveDebounce);
    store.waitForDueWrites();
    EXPECT_EQ(Store(path, saveClock).items(), store.items());
    EncryptionManager::shared().setKeychain(nullptr);
}
