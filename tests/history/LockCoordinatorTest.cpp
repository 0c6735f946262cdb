#include "history/LockCoordinator.h"

#include "HistoryTestSupport.h"
#include "history/Store.h"
#include "platform/fake/FakeOwnerAuthenticator.h"
#include "support/ManualScheduler.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace korvalt;
using Status = AuthenticationManager::Result::Status;
using Outcome = platform::OwnerAuthenticator::Outcome;

namespace {

class LockCoordinatorTest : public ::testing::Test {
protected:
    // Adds a text entry and locks it; gives the locked copy as the store holds it.
    ClipboardItem addLocked(const QString &text)
    {
        store.add(ClipboardItem::makeText(text));
        store.setLocked(store.items().at(0), true);
        return store.items().at(0);
    }
    bool isLocked(const ClipboardItem &entry) { return store.itemWithID(entry.id).value().locked; }

    // Requests the unlock and keeps what it answers.
    void request(const ClipboardItem &entry)
    {
        coordinator->requestUnlock(entry, QStringLiteral("Copy a locked entry"),
            [this](const AuthenticationManager::Result &result) { results.append(result); });
    }

    test::KeychainScope keyring;
    QTemporaryDir dir;
    Store store {dir.filePath(QStringLiteral("history.json"))};
    platform::FakeOwnerAuthenticator owner;
    AuthenticationManager authManager {&owner, [](const QString &key) { return QStringLiteral("text of ") + key; }};
    test::ManualScheduler scheduler;
    std::unique_ptr<LockCoordinator> coordinator = std::make_unique<LockCoordinator>(store, authManager, scheduler);
    QList<AuthenticationManager::Result> results;
};

struct OutcomeCase {
    const char *name;
    Outcome outcome;
    Status status;
};

void PrintTo(const OutcomeCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class LockCoordinatorOutcome : public LockCoordinatorTest, public ::testing::WithParamInterface<OutcomeCase> { };

TEST_P(LockCoordinatorOutcome, OnlyAVerifiedOwnerUnlocksForASingleUse)
{
    const ClipboardItem entry = addLocked(QStringLiteral("secret"));
    request(entry);
    ASSERT_EQ(owner.prompts.size(), 1);
    EXPECT_EQ(owner.prompts[0].reason, QStringLiteral("Copy a locked entry"));
    EXPECT_EQ(owner.prompts[0].cancelTitle, QStringLiteral("text of cancel"));
    EXPECT_EQ(owner.prompts[0].passwordTitle, QStringLiteral("text of auth.enterPassword"));
    EXPECT_TRUE(results.isEmpty()); // nothing before the owner answers

    owner.answer({GetParam().outcome, QStringLiteral("what the desktop said")});
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].status, GetParam().status);
    EXPECT_EQ(results[0].error, QStringLiteral("what the desktop said"));
    const bool unlocked = GetParam().status == Status::success;
    EXPECT_EQ(isLocked(entry), !unlocked);
    EXPECT_EQ(coordinator->temporarilyUnlocked().contains(entry.id), unlocked);
    EXPECT_EQ(coordinator->isAutoLockPending(), unlocked);
    if (unlocked) {
        EXPECT_EQ(store.itemWithID(entry.id)->text(), QStringLiteral("secret"));
    }
}

INSTANTIATE_TEST_SUITE_P(LockCoordinator, LockCoordinatorOutcome,
    ::testing::Values(OutcomeCase {"verified", Outcome::verified, Status::success},
        OutcomeCase {"dismissed", Outcome::dismissed, Status::cancelled},
        OutcomeCase {"impossible", Outcome::impossible, Status::unavailable},
        OutcomeCase {"failed", Outcome::failed, Status::failed}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LockCoordinatorTest, AnswersAtOnceWithoutAskingForAnUnlockedOrMissingEntry)
{
    store.add(ClipboardItem::makeText(QStringLiteral("plain")));
    const ClipboardItem plain = store.items().at(0);
    const ClipboardItem gone = addLocked(QStringLiteral("deleted"));
    store.remove(gone);

    request(plain);
    request(gone);
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].status, Status::success);
    EXPECT_EQ(results[1].status, Status::failed);
    EXPECT_FALSE(results[0].error || results[1].error);
    EXPECT_TRUE(owner.prompts.isEmpty());
    EXPECT_FALSE(coordinator->isAutoLockPending());
    EXPECT_EQ(scheduler.pendingTasks(), 0U);
}

TEST_F(LockCoordinatorTest, EveryUnlockRestartsTheRelockOfAll)
{
    const ClipboardItem first = addLocked(QStringLiteral("first"));
    const ClipboardItem second = addLocked(QStringLiteral("second"));
    request(first);
    owner.answer(Outcome::verified);
    scheduler.advance(200);
    request(second);
    owner.answer(Outcome::verified);

    scheduler.advance(299);
    EXPECT_FALSE(isLocked(first)); // 499 s after the first, 299 s after the second
    EXPECT_FALSE(isLocked(second));
    scheduler.advance(1);
    EXPECT_TRUE(isLocked(first));
    EXPECT_TRUE(isLocked(second));
    EXPECT_TRUE(coordinator->temporarilyUnlocked().isEmpty());
    EXPECT_FALSE(coordinator->isAutoLockPending());
}

TEST_F(LockCoordinatorTest, AHideRelocksAtOnceAndTheTimerNeverFiresAfterIt)
{
    const ClipboardItem entry = addLocked(QStringLiteral("secret"));
    request(entry);
    owner.answer(Outcome::verified);
    scheduler.advance(10);
    coordinator->relockAll();
    EXPECT_TRUE(isLocked(entry));

    // Unlocked again for good by the lock button: the cancelled timer must not lock it.
    store.setLocked(*store.itemWithID(entry.id), false);
    QSignalSpy changes(&store, &Store::rowsChanged);
    scheduler.advance(LockCoordinator::autoLockInterval * 2);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_FALSE(isLocked(entry));
}

TEST_F(LockCoordinatorTest, ALastingUnlockAndAnEntryLockedMeanwhileAreLeftAlone)
{
    const ClipboardItem kept = addLocked(QStringLiteral("kept open"));
    const ClipboardItem relockedByHand = addLocked(QStringLiteral("locked by hand"));
    for (const ClipboardItem &entry : {kept, relockedByHand}) {
        request(entry);
        owner.answer(Outcome::verified);
    }
    coordinator->makeUnlockLasting(kept.id);
    store.setLocked(*store.itemWithID(relockedByHand.id), true);
    const ClipboardItem sealedOnce = *store.itemWithID(relockedByHand.id);

    QSignalSpy changes(&store, &Store::rowsChanged);
    scheduler.advance(LockCoordinator::autoLockInterval);
    EXPECT_EQ(changes.count(), 0); // no second sealing
    EXPECT_FALSE(isLocked(kept));
    EXPECT_EQ(*store.itemWithID(relockedByHand.id), sealedOnce);
}

TEST_F(LockCoordinatorTest, AStaleCopyUnlocksNothingButIsRemembered)
{
    ClipboardItem stale = addLocked(QStringLiteral("secret"));
    stale.pinned = true;
    request(stale);
    owner.answer(Outcome::verified);
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].status, Status::success);
    EXPECT_TRUE(isLocked(stale));
    EXPECT_TRUE(coordinator->temporarilyUnlocked().contains(stale.id));
    EXPECT_TRUE(coordinator->isAutoLockPending());
}

TEST_F(LockCoordinatorTest, AnOwnerWhoAnswersAfterAReLockLeavesTheEntryLocked)
{
    // The panel hides while the owner is asked.
    const ClipboardItem entry = addLocked(QStringLiteral("secret"));
    request(entry);
    coordinator->relockAll();
    owner.answer(Outcome::verified);
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].status, Status::success);
    EXPECT_TRUE(isLocked(entry));
    EXPECT_TRUE(coordinator->temporarilyUnlocked().isEmpty());
    EXPECT_FALSE(coordinator->isAutoLockPending());

    // The re-lock timer fires while the owner is asked about a second entry.
    const ClipboardItem second = addLocked(QStringLiteral("second"));
    request(entry);
    owner.answer(Outcome::verified);
    request(second);
    scheduler.advance(LockCoordinator::autoLockInterval);
    owner.answer(Outcome::verified);
    EXPECT_TRUE(isLocked(entry));
    EXPECT_TRUE(isLocked(second));

    // A check that starts after the re-lock unlocks as ever.
    request(second);
    owner.answer(Outcome::verified);
    EXPECT_FALSE(isLocked(second));
}

TEST_F(LockCoordinatorTest, ACoordinatorGoneWhileTheOwnerAnswersDoesNothing)
{
    const ClipboardItem entry = addLocked(QStringLiteral("secret"));
    request(entry);
    coordinator.reset();
    owner.answer(Outcome::verified);
    EXPECT_TRUE(results.isEmpty());
    EXPECT_TRUE(isLocked(entry));
}

TEST(AuthenticationManagerTest, WithoutAnAuthenticatorEveryCheckIsUnavailable)
{
    const AuthenticationManager manager {nullptr, [](const QString &key) { return key; }};
    std::optional<AuthenticationManager::Result> result;
    manager.authenticate(
        QStringLiteral("reason"), [&](const AuthenticationManager::Result &answer) { result = answer; });
    EXPECT_FALSE(result); // never inside the call
    QCoreApplication::processEvents();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, Status::unavailable);
}

} // namespace
