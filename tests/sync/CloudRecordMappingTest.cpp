#include "sync/CloudRecordMapping.h"

#include "sync/CloudSyncTestSupport.h"

#include "support/Images.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace korvalt;
using platform::CloudAsset;
using platform::CloudRecord;
using platform::CloudValue;

namespace {

const QUuid id = QUuid::fromString(QStringLiteral("6f1c2a3e-9b4d-4e5f-8a7b-1c2d3e4f5a6b"));

CloudRecord with(const QString &field, const CloudValue &value)
{
    CloudRecord record = test::textRecord(id, QStringLiteral("hello"));
    record.fields.insert(field, value);
    return record;
}

CloudRecord without(const QString &field)
{
    CloudRecord record = test::textRecord(id, QStringLiteral("hello"));
    record.fields.remove(field);
    return record;
}

} // namespace

TEST(CloudRecordMapping, RequiredValuesDecideWhetherThereIsAnEntry)
{
    struct Case {
        const char *name;
        CloudRecord record;
        bool mapped;
    };
    CloudRecord lowerCaseName = test::textRecord(id, QStringLiteral("x"));
    lowerCaseName.recordName = lowerCaseName.recordName.toLower();
    CloudRecord bracedName = test::textRecord(id, QStringLiteral("x"));
    bracedName.recordName = id.toString();
    CloudRecord otherName = test::textRecord(id, QStringLiteral("x"));
    otherName.recordName = QStringLiteral("clipboard-item-1");
    const QList<Case> cases {
        {"a complete record", test::textRecord(id, QStringLiteral("x")), true},
        {"a lower-case UUID name", lowerCaseName, true},
        {"a braced UUID name", bracedName, false},
        {"a name that is no UUID", otherName, false},
        {"no kind", without(QStringLiteral("kind")), false},
        {"a kind that is no raw value", with(QStringLiteral("kind"), QStringLiteral("TEXT")), false},
        {"a kind that is no string", with(QStringLiteral("kind"), std::int64_t(1)), false},
        {"no createdAt", without(QStringLiteral("createdAt")), false},
        {"a createdAt that is no date", with(QStringLiteral("createdAt"), QStringLiteral("2026-03-04")), false},
        {"no text", without(QStringLiteral("text")), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fromCloudRecord(c.record).has_value(), c.mapped) << c.name;
}

TEST(CloudRecordMapping, FieldsFollowTheRecordTable)
{
    const QByteArray png = QByteArrayLiteral("\x89PNG\r\n\x1a\n-bytes");
    CloudRecord record = test::textRecord(id, QStringLiteral("text part"));
    record.fields.insert(QStringLiteral("kind"), QStringLiteral("image"));
    record.fields.insert(QStringLiteral("pinned"), std::int64_t(-7));
    record.fields.insert(QStringLiteral("locked"), std::int64_t(1));
    record.fields.insert(QStringLiteral("fileURL"), QStringLiteral("file:///home/user/a%20b.txt"));
    record.fields.insert(QStringLiteral("imageData"), CloudAsset {png});

    const std::optional<ClipboardItem> item = fromCloudRecord(record);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id, id);
    EXPECT_EQ(item->date, test::recordDate);
    EXPECT_EQ(item->kind, ClipboardItem::Kind::image);
    EXPECT_TRUE(item->pinned);
    EXPECT_TRUE(item->locked);
    EXPECT_EQ(item->_text, QStringLiteral("text part"));
    EXPECT_EQ(item->_fileURL, QUrl(QStringLiteral("file:///home/user/a%20b.txt")));
    EXPECT_EQ(item->_imageData, png);
    // A synced entry marked locked carries its content in plain form.
    EXPECT_FALSE(item->isEncrypted);
    EXPECT_FALSE(item->encryptedText || item->encryptedImageData || item->encryptedFileURL);
}

TEST(CloudRecordMapping, OptionalFieldsOfTheWrongTypeReadAsNone)
{
    struct Case {
        const char *name;
        CloudRecord record;
        std::function<bool(const ClipboardItem &)> expected;
    };
    const QList<Case> cases {
        {"text that is a number", with(QStringLiteral("text"), std::int64_t(3)),
            [](const ClipboardItem &i) { return !i._text; }},
        {"pinned zero", with(QStringLiteral("pinned"), std::int64_t(0)),
            [](const ClipboardItem &i) { return !i.pinned; }},
        {"pinned as text", with(QStringLiteral("pinned"), QStringLiteral("1")),
            [](const ClipboardItem &i) { return !i.pinned; }},
        {"locked as a double", with(QStringLiteral("locked"), 1.0), [](const ClipboardItem &i) { return !i.locked; }},
        {"a file URL that does not parse", with(QStringLiteral("fileURL"), QStringLiteral("http://[::1")),
            [](const ClipboardItem &i) { return !i._fileURL; }},
        {"a file URL that is an asset", with(QStringLiteral("fileURL"), CloudAsset {QByteArray("x")}),
            [](const ClipboardItem &i) { return !i._fileURL; }},
        {"image data that is text", with(QStringLiteral("imageData"), QStringLiteral("iVBOR")),
            [](const ClipboardItem &i) { return !i._imageData; }},
        {"an asset without its file", with(QStringLiteral("imageData"), CloudAsset {}),
            [](const ClipboardItem &i) { return !i._imageData; }},
    };
    for (const Case &c : cases) {
        const std::optional<ClipboardItem> item = fromCloudRecord(c.record);
        ASSERT_TRUE(item) << c.name;
        EXPECT_TRUE(c.expected(*item)) << c.name;
    }
}

TEST(CloudRecordMapping, AnImageFileThatIsNoRasterImageIsLeftOutWithOneLogLine)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        bool kept;
    };
    const QList<Case> cases {
        {"a PNG image", test::encodedImage(QSize(3, 2)), true},
        {"a JPEG image", test::encodedImage(QSize(3, 2), Qt::red, "JPEG"), true},
        {"text", QByteArrayLiteral("not an image at all"), false},
        {"a vector image, which may name other files",
            QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
                              "<image href=\"file:///etc/hostname\" width=\"4\" height=\"4\"/></svg>"),
            false},
        {"an empty file", QByteArray(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CloudRecord record = with(QStringLiteral("imageData"), CloudAsset {c.bytes});
        record.fields.insert(QStringLiteral("kind"), QStringLiteral("image"));
        test::LogCapture log(KORVALT_APP_ID ".CloudSync");
        const std::optional<ClipboardItem> item = fromCloudRecord(record);
        ASSERT_TRUE(item) << "the entry is added all the same";
        EXPECT_EQ(item->_imageData.has_value(), c.kept);
        EXPECT_EQ(item->_imageData.value_or(QByteArray()), c.kept ? c.bytes : QByteArray());
        EXPECT_EQ(log.lines().size(), c.kept ? 0 : 1);
    }
}
