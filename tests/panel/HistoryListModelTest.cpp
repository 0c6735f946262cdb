#include "panel/HistoryListModel.h"

#include "history/EncryptionManager.h"
#include "history/Store.h"
#include "platform/fake/FakeKeychain.h"
#include "theme/LanguageManager.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace korvalt;

namespace {

class HistoryListModelTest : public ::testing::Test {
protected:
    void SetUp() override { EncryptionManager::shared().setKeychain(&keychain); }
    void TearDown() override
    {
        store.reset();
        EncryptionManager::shared().setKeychain(nullptr);
    }

    QString row(int index) const { return model.data(model.index(index)).toString(); }

    // What the model shows, by id, next to what the store holds.
    void expectModelMatchesStore() const
    {
        ASSERT_EQ(model.rowCount(), store->items().size());
        for (int index = 0; index < model.rowCount(); ++index)
            EXPECT_EQ(model.data(model.index(index), HistoryListModel::IdRole).toUuid(), store->items().at(index).id);
    }

    platform::FakeKeychain keychain;
    QTemporaryDir dir;
    std::unique_ptr<Store> store = std::make_unique<Store>(dir.filePath(QStringLiteral("history.json")));
    HistoryListModel model {store.get()};
    QAbstractItemModelTester tester {&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy inserted {&model, &QAbstractItemModel::rowsInserted};
    QSignalSpy removed {&model, &QAbstractItemModel::rowsRemoved};
    QSignalSpy moved {&model, &QAbstractItemModel::rowsMoved};
    QSignalSpy changed {&model, &QAbstractItemModel::dataChanged};
    QSignalSpy resets {&model, &QAbstractItemModel::modelReset};

    // [first, last] of each recorded row signal.
    static QList<std::pair<int, int>> ranges(const QSignalSpy &spy)
    {
        QList<std::pair<int, int>> result;
        for (const QList<QVariant> &signal : spy)
            result.append({signal.at(1).toInt(), signal.at(2).toInt()});
        return result;
    }
    static QList<std::pair<int, int>> changedRows(const QSignalSpy &spy)
    {
        QList<std::pair<int, int>> result;
        for (const QList<QVariant> &signal : spy)
            result.append({signal.at(0).toModelIndex().row(), signal.at(1).toModelIndex().row()});
        return result;
    }
    void clearSpies()
    {
        for (QSignalSpy *spy : {&inserted, &removed, &moved, &changed, &resets})
            spy->clear();
    }
};

QList<ClipboardItem> texts(int count)
{
    QList<ClipboardItem> items;
    for (int i = 0; i < count; ++i)
        items.append(ClipboardItem::makeText(QStringLiteral("entry %1").arg(i)));
    return items;
}

using Range = std::pair<int, int>;
using Ranges = QList<Range>;

TEST_F(HistoryListModelTest, ListsEntriesNewestFirstAndFollowsTheStore)
{
    EXPECT_EQ(model.rowCount(), 0);
    store->add(ClipboardItem::makeText(QStringLiteral("first")));
    store->add(ClipboardItem::makeText(QStringLiteral("  second\nmore of it")));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(row(0), QStringLiteral("second"));
    EXPECT_EQ(row(1), QStringLiteral("first"));
    expectModelMatchesStore();
    EXPECT_EQ(model.roleNames().value(HistoryListModel::IdRole), QByteArrayLiteral("itemID"));

    store->remove(store->items().at(0));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(row(0), QStringLiteral("first"));
}

TEST_F(HistoryListModelTest, ACaptureTouchesOnlyTheNewTopRow)
{
    store->replaceAll(texts(50));
    clearSpies();
    const QPersistentModelIndex oldest = model.index(49);

    store->add(ClipboardItem::makeText(QStringLiteral("new")));
    EXPECT_EQ(ranges(inserted), (Ranges {{0, 0}}));
    EXPECT_TRUE(removed.isEmpty() && moved.isEmpty() && changed.isEmpty() && resets.isEmpty());
    EXPECT_EQ(oldest.row(), 50);
    expectModelMatchesStore();
}

TEST_F(HistoryListModelTest, ARecopyRemovesTheOlderRowAndTheLimitTheOldest)
{
    store->replaceAll(texts(Store::limit));
    clearSpies();
    store->add(ClipboardItem::makeText(QStringLiteral("entry 7")));
    EXPECT_EQ(ranges(removed), (Ranges {{7, 7}}));
    EXPECT_EQ(ranges(inserted), (Ranges {{0, 0}}));
    EXPECT_TRUE(resets.isEmpty());
    clearSpies();

    store->add(ClipboardItem::makeText(QStringLiteral("one more")));
    EXPECT_EQ(ranges(inserted), (Ranges {{0, 0}}));
    EXPECT_EQ(ranges(removed), (Ranges {{Store::limit, Store::limit}}));
    EXPECT_EQ(model.rowCount(), Store::limit);
    expectModelMatchesStore();
}

TEST_F(HistoryListModelTest, PinAndLockChangeOneRowInPlace)
{
    store->replaceAll(texts(3));
    clearSpies();
    store->togglePin(store->items().at(1));
    store->setLocked(store->items().at(2), true);
    EXPECT_EQ(changedRows(changed), (Ranges {{1, 1}, {2, 2}}));
    EXPECT_TRUE(inserted.isEmpty() && removed.isEmpty() && resets.isEmpty());
    EXPECT_EQ(row(2), localized(QStringLiteral("locked.title")));
}

TEST_F(HistoryListModelTest, ClearingRemovesEachRunOfRows)
{
    store->replaceAll(texts(6));
    store->togglePin(store->items().at(2));
    store->setLocked(store->items().at(3), true);
    clearSpies();
    store->clearUnpinned();
    EXPECT_EQ(ranges(removed), (Ranges {{4, 5}, {0, 1}}));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(row(0), QStringLiteral("entry 2"));
}

// A replacement as letters: each letter one entry, an apostrophe after a letter a changed copy of it.
struct ReplacementCase {
    const char *name;
    QString before;
    QString after;
    bool resets;
};

void PrintTo(const ReplacementCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class HistoryListReplacement : public HistoryListModelTest, public ::testing::WithParamInterface<ReplacementCase> {
protected:
    QList<ClipboardItem> entries(const QString &letters)
    {
        QList<ClipboardItem> result;
        for (const QChar letter : letters) {
            if (letter == QLatin1Char('\'')) {
                result.last().pinned = !result.last().pinned;
                continue;
            }
            if (!m_byLetter.contains(letter))
                m_byLetter.insert(letter, ClipboardItem::makeText(letter));
            result.append(m_byLetter.value(letter));
        }
        return result;
    }

private:
    QHash<QChar, ClipboardItem> m_byLetter;
};

TEST_P(HistoryListReplacement, EndsWithTheStoresRowsAndKeepsRowsFollowingTheirEntry)
{
    store->replaceAll(entries(GetParam().before));
    clearSpies();
    QList<std::pair<QPersistentModelIndex, QUuid>> rows;
    for (int index = 0; index < model.rowCount(); ++index)
        rows.append({model.index(index), store->items().at(index).id});
    const QList<ClipboardItem> after = entries(GetParam().after);

    store->replaceAll(after);
    EXPECT_EQ(store->items(), after);
    expectModelMatchesStore();
    EXPECT_EQ(resets.count(), GetParam().resets ? 1 : 0);
    if (GetParam().resets)
        return;
    // A row that survived follows its entry; one whose entry left is gone.
    for (const auto &[index, id] : rows) {
        const bool kept = store->itemWithID(id).has_value();
        ASSERT_EQ(index.isValid(), kept);
        if (kept) {
            EXPECT_EQ(index.data(HistoryListModel::IdRole).toUuid(), id);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(HistoryListModel, HistoryListReplacement,
    ::testing::Values(ReplacementCase {"unchanged", QStringLiteral("ABC"), QStringLiteral("ABC"), false},
        ReplacementCase {"removals", QStringLiteral("ABCDEF"), QStringLiteral("BDE"), false},
        ReplacementCase {"reordered", QStringLiteral("ABCD"), QStringLiteral("DBAC"), false},
        ReplacementCase {"insertedAndRemoved", QStringLiteral("ABC"), QStringLiteral("XAYC"), false},
        ReplacementCase {"changedInPlace", QStringLiteral("ABC"), QStringLiteral("AB'C"), false},
        ReplacementCase {"fromEmpty", QString(), QStringLiteral("AB"), false},
        ReplacementCase {"toEmpty", QStringLiteral("AB"), QString(), false},
        ReplacementCase {"everything", QStringLiteral("ABCDE"), QStringLiteral("E'XCZA"), false},
        ReplacementCase {"repeatedIds", QStringLiteral("AB"), QStringLiteral("BAB"), true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(HistoryListModelTest, LockedEntryNeverShowsItsContent)
{
    store->add(ClipboardItem::makeText(QStringLiteral("my password")));
    store->setLocked(store->items().at(0), true);
    EXPECT_EQ(row(0), localized(QStringLiteral("locked.title")));
}

TEST_F(HistoryListModelTest, IsEmptyOnceTheStoreIsGone)
{
    store->add(ClipboardItem::makeText(QStringLiteral("first")));
    store.reset();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.data(model.index(0)).isValid());
}

} // namespace
