#include "app/PlainHistoryModel.h"

#include "app/LanguageManager.h"
#include "history/EncryptionManager.h"
#include "history/Store.h"
#include "platform/fake/FakeKeychain.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace korvalt;

namespace {

QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class PlainHistoryModelTest : public ::testing::Test {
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
    PlainHistoryModel model {store.get()};
};

TEST_F(PlainHistoryModelTest, ListsEntriesNewestFirstAndFollowsTheStore)
{
    EXPECT_EQ(model.rowCount(), 0);
    store->add(ClipboardItem::makeText(QStringLiteral("first")));
    store->add(ClipboardItem::makeText(QStringLiteral("  second\nmore of it")));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(row(0), QStringLiteral("second"));
    EXPECT_EQ(row(1), QStringLiteral("first"));

    store->remove(store->items().at(0));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(row(0), QStringLiteral("first"));
}

struct RowCase {
    const char *name;
    std::function<ClipboardItem()> item;
    std::function<QString()> expected;
};

void PrintTo(const RowCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

class PlainHistoryRow : public PlainHistoryModelTest, public ::testing::WithParamInterface<RowCase> { };

TEST_P(PlainHistoryRow, ShowsOneLineForTheEntry)
{
    store->add(GetParam().item());
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(row(0), GetParam().expected());
}

INSTANTIATE_TEST_SUITE_P(PlainHistoryModel, PlainHistoryRow,
    ::testing::Values(RowCase {"image", [] { return ClipboardItem::makeImage(pngBytes()); },
                          [] { return localized(QStringLiteral("category.image")); }},
        RowCase {"file", [] { return ClipboardItem::makeFile(QUrl::fromLocalFile(QStringLiteral("/tmp/report.pdf"))); },
            [] { return QStringLiteral("report.pdf"); }},
        RowCase {"link",
            [] { return ClipboardItem::makeText(QStringLiteral("https://example.org"), ClipboardItem::Kind::link); },
            [] { return QStringLiteral("https://example.org"); }},
        RowCase {"hugeSingleLine", [] { return ClipboardItem::makeText(QString(1 << 20, QLatin1Char('x'))); },
            [] { return QString(300, QLatin1Char('x')); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PlainHistoryModelTest, LockedEntryNeverShowsItsContent)
{
    store->add(ClipboardItem::makeText(QStringLiteral("my password")));
    store->setLocked(store->items().at(0), true);
    ASSERT_TRUE(store->items().at(0).isEncrypted);
    EXPECT_EQ(row(0), localized(QStringLiteral("locked.title")));
}

TEST_F(PlainHistoryModelTest, IsEmptyOnceTheStoreIsGone)
{
    store->add(ClipboardItem::makeText(QStringLiteral("first")));
    store.reset();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.data(model.index(0)).isValid());
}

} // namespace
