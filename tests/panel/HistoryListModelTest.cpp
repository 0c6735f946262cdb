#include "panel/HistoryListModel.h"

#include "app/LanguageManager.h"
#include "history/EncryptionManager.h"
#include "history/Store.h"
#include "platform/fake/FakeKeychain.h"

#include <QAbstractItemModelTester>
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

    platform::FakeKeychain keychain;
    QTemporaryDir dir;
    std::unique_ptr<Store> store = std::make_unique<Store>(dir.filePath(QStringLiteral("history.json")));
    HistoryListModel model {store.get()};
    QAbstractItemModelTester tester {&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(HistoryListModelTest, ListsEntriesNewestFirstAndFollowsTheStore)
{
    EXPECT_EQ(model.rowCount(), 0);
    store->add(ClipboardItem::makeText(QStringLiteral("first")));
    store->add(ClipboardItem::makeText(QStringLiteral("  second\nmore of it")));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(row(0), QStringLiteral("second"));
    EXPECT_EQ(row(1), QStringLiteral("first"));
    EXPECT_EQ(model.data(model.index(1), HistoryListModel::IdRole).toUuid(), store->items().at(1).id);

    store->remove(store->items().at(0));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(row(0), QStringLiteral("first"));
}

TEST_F(HistoryListModelTest, LockedEntryNeverShowsItsContent)
{
    store->add(ClipboardItem::makeText(QStringLiteral("my password")));
    store->setLocked(store->items().at(0), true);
    EXPECT_EQ(row(0), localized(QStringLiteral("locked.title")));
}

} // namespace
