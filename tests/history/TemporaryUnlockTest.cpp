// An entry unlocked for now (the owner's check before a copy or paste) is open in memory only.
#include "history/Store.h"

#include "HistoryTestSupport.h"
#include "history/ClipboardItemJson.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace korvalt;

namespace {

class TemporaryUnlockTest : public ::testing::Test {
protected:
    // The entry as the history file holds it once every write has run.
    std::optional<ClipboardItem> written(const QUuid &id)
    {
        clock->advance(Store::saveDebounce);
        store.waitForDueWrites();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const std::optional<QByteArray> json
            = EncryptionManager::shared().decrypt(file.readAll().mid(Store::fileMagic.size()));
        for (const ClipboardItem &item :
            decodeItems(json.value_or(QByteArray())).items.value_or(QList<ClipboardItem> {}))
            if (item.id == id)
                return item;
        return std::nullopt;
    }

    // A text entry, locked and written; gives it as the store holds it.
    ClipboardItem addLocked(const QString &text)
    {
        store.add(ClipboardItem::makeText(text));
        store.setLocked(store.items().at(0), true);
        return store.items().at(0);
    }

    ClipboardItem current(const ClipboardItem &item) { return store.itemWithID(item.id).value(); }

    test::KeychainScope keyring;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("history.json"));
    std::shared_ptr<test::ManualSaveClock> clock = std::make_shared<test::ManualSaveClock>();
    Store store {path, clock};
};

} // namespace

TEST_F(TemporaryUnlockTest, TheFileKeepsTheEntryLockedAndRelockingBringsBackItsSealedContent)
{
    const ClipboardItem locked = addLocked(QStringLiteral("hunter2"));
    ASSERT_EQ(written(locked.id), locked);

    store.unlockForNow(locked);
    EXPECT_FALSE(current(locked).locked);
    EXPECT_EQ(current(locked)._text, QStringLiteral("hunter2"));
    EXPECT_TRUE(store.isLockedAtRest(current(locked)));
    EXPECT_EQ(written(locked.id), locked);

    // A pin set meanwhile is written, the lock kept.
    store.togglePin(current(locked));
    ClipboardItem pinned = locked;
    pinned.pinned = true;
    EXPECT_EQ(written(locked.id), pinned);

    // The sealed content comes back as it was: nothing is sealed anew.
    store.setLocked(current(locked), true);
    EXPECT_EQ(current(locked), pinned);
    EXPECT_FALSE(store.isLockedAtRest(ClipboardItem::makeText(QStringLiteral("other"))));
    store.unlockForNow(current(locked));
    store.setLocked(current(locked), true);
    EXPECT_EQ(written(locked.id), pinned);
}

TEST_F(TemporaryUnlockTest, ALastingUnlockIsWrittenUnlocked)
{
    const ClipboardItem locked = addLocked(QStringLiteral("hunter2"));
    store.unlockForNow(locked);
    store.makeUnlockLasting(locked.id);
    EXPECT_FALSE(store.isLockedAtRest(current(locked)));
    const std::optional<ClipboardItem> onDisk = written(locked.id);
    ASSERT_TRUE(onDisk);
    EXPECT_FALSE(onDisk->locked);
    EXPECT_EQ(onDisk->_text, QStringLiteral("hunter2"));

    // Locked again, it is sealed anew.
    store.setLocked(current(locked), true);
    EXPECT_TRUE(written(locked.id)->locked);
    EXPECT_FALSE(written(locked.id)->_text);
}

TEST_F(TemporaryUnlockTest, ACopyOfTheSameTextDoesNotReplaceTheEntry)
{
    const ClipboardItem locked = addLocked(QStringLiteral("hunter2"));
    store.unlockForNow(locked);
    store.add(ClipboardItem::makeText(QStringLiteral("hunter2")));
    ASSERT_EQ(store.items().size(), 2);
    EXPECT_EQ(written(locked.id), locked);
}

TEST_F(TemporaryUnlockTest, ClearingTheHistoryKeepsItAsALockedEntry)
{
    const ClipboardItem locked = addLocked(QStringLiteral("hunter2"));
    store.add(ClipboardItem::makeText(QStringLiteral("plain")));
    store.unlockForNow(locked);
    store.clearUnpinned();
    ASSERT_EQ(store.items().size(), 1);
    EXPECT_EQ(written(locked.id), locked);
}

TEST_F(TemporaryUnlockTest, AnEntryThatLeavesTheHistoryForgetsItsLockedForm)
{
    const ClipboardItem locked = addLocked(QStringLiteral("hunter2"));
    store.unlockForNow(locked);
    const ClipboardItem open = current(locked);
    store.remove(open);
    // The same entry coming back (a cloud record, say) is what it is now: unlocked.
    store.add(open);
    EXPECT_FALSE(store.isLockedAtRest(open));
    EXPECT_EQ(written(locked.id), open);
}

TEST_F(TemporaryUnlockTest, AStaleOrUnlockedCopyUnlocksNothing)
{
    const ClipboardItem locked = addLocked(QStringLiteral("hunter2"));
    ClipboardItem stale = locked;
    stale.pinned = true;
    store.unlockForNow(stale);
    EXPECT_TRUE(current(locked).locked);

    store.add(ClipboardItem::makeText(QStringLiteral("open")));
    const ClipboardItem open = store.items().at(0);
    store.unlockForNow(open);
    store.setLocked(open, true);
    EXPECT_TRUE(written(open.id)->locked);
    EXPECT_FALSE(written(open.id)->_text) << "an entry never locked is sealed when locked";
}
