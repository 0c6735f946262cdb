#include "history/ClipboardItem.h"

#include "HistoryTestSupport.h"
#include "core/NotificationCenter.h"

#include <gtest/gtest.h>

using namespace korvalt;
using Kind = ClipboardItem::Kind;

namespace {

const QString decomposed = QStringLiteral("Cafe\u0301");
const QString composed = QStringLiteral("Caf\u00e9");

class ClipboardItemSealing : public ::testing::Test {
protected:
    int encryptionFailures() const { return failures; }

    void SetUp() override
    {
        token = NotificationCenter::defaultCenter().addObserver(
            Notifications::encryptionFailed, [this](const QVariantMap &) { ++failures; });
    }
    void TearDown() override { NotificationCenter::defaultCenter().removeObserver(token); }

    static ClipboardItem fullEntry()
    {
        ClipboardItem item = ClipboardItem::makeFile(QUrl(QStringLiteral("file:///home/ana/notes/plan.txt")));
        item._imageData = QByteArray("\x89PNG\r\n\x1a\n", 8);
        item.locked = true;
        return item;
    }

    test::KeychainScope keyring;
    int failures = 0;
    NotificationCenter::Token token = 0;
};

} // namespace

TEST(ClipboardItemKind, RawValuesRoundTripExactlyAndInOrder)
{
    const QStringList raw = {"all", "text", "image", "file", "link", "code"};
    ASSERT_EQ(allKinds.size(), std::size_t(raw.size()));
    for (std::size_t i = 0; i < allKinds.size(); ++i) {
        EXPECT_EQ(rawValue(allKinds[i]), raw[qsizetype(i)]);
        EXPECT_EQ(kindFromRaw(raw[qsizetype(i)]), allKinds[i]);
    }
    for (const char *bad : {"Text", "TEXT", "", " text", "images"})
        EXPECT_FALSE(kindFromRaw(QString::fromLatin1(bad))) << bad;
}

TEST(ClipboardItemFactory, CapturedEntriesFillTheFieldsOfTheirKind)
{
    const ClipboardItem file = ClipboardItem::makeFile(QUrl(QStringLiteral("file:///home/ana/Report%202026.pdf")));
    EXPECT_EQ(file.kind, Kind::file);
    EXPECT_EQ(file._text, QStringLiteral("Report 2026.pdf"));
    EXPECT_EQ(file._fileURL, QUrl(QStringLiteral("file:///home/ana/Report%202026.pdf")));
    EXPECT_EQ(
        ClipboardItem::makeFile(QUrl(QStringLiteral("file:///home/ana/Photos/")))._text, QStringLiteral("Photos"));

    const ClipboardItem link = ClipboardItem::makeText(QStringLiteral("https://example.org"), Kind::link);
    const ClipboardItem image = ClipboardItem::makeImage(QByteArray("png"));
    EXPECT_EQ(link.kind, Kind::link);
    EXPECT_EQ(image._imageData, QByteArray("png"));
    EXPECT_FALSE(image._text);
    for (const ClipboardItem &item : {file, link, image}) {
        EXPECT_FALSE(item.id.isNull());
        EXPECT_TRUE(item.date.isValid());
        EXPECT_FALSE(item.pinned || item.locked || item.isEncrypted);
        EXPECT_FALSE(item.encryptedText || item.encryptedImageData || item.encryptedFileURL);
    }
    EXPECT_NE(link.id, image.id);
}

TEST(ClipboardItemEquality, ComparesEveryStoredField)
{
    ClipboardItem base = ClipboardItem::makeText(QStringLiteral("same"));
    EXPECT_EQ(base, base);
    const std::vector<std::function<void(ClipboardItem &)>> changes = {
        [](ClipboardItem &i) { i.id = QUuid::createUuid(); },
        [](ClipboardItem &i) { i.date = i.date.addMSecs(1); },
        [](ClipboardItem &i) { i.kind = Kind::code; },
        [](ClipboardItem &i) { i.pinned = true; },
        [](ClipboardItem &i) { i.locked = true; },
        [](ClipboardItem &i) { i._text = QStringLiteral("other"); },
        [](ClipboardItem &i) { i._text.reset(); },
        [](ClipboardItem &i) { i._imageData = QByteArray(); },
        [](ClipboardItem &i) { i._fileURL = QUrl(QStringLiteral("file:///a")); },
        [](ClipboardItem &i) { i.encryptedText = QByteArray("x"); },
        [](ClipboardItem &i) { i.encryptedImageData = QByteArray("x"); },
        [](ClipboardItem &i) { i.encryptedFileURL = QByteArray("x"); },
        [](ClipboardItem &i) { i.isEncrypted = true; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        ClipboardItem changed = base;
        changes[i](changed);
        EXPECT_NE(changed, base) << "change " << i;
    }
}

TEST(ClipboardItemEquality, CanonicallyEquivalentTextsAreEqual)
{
    ClipboardItem a = ClipboardItem::makeText(composed);
    ClipboardItem b = a;
    b._text = decomposed;
    EXPECT_EQ(a, b);
    EXPECT_TRUE(canonicallyEqual(QStringLiteral("\u212b"), QStringLiteral("A\u030a"))); // angstrom sign
    EXPECT_FALSE(canonicallyEqual(QStringLiteral("abc"), QStringLiteral("abd")));
    EXPECT_FALSE(canonicallyEqual(QStringLiteral("\uFB01"), QStringLiteral("fi"))); // compatibility only
}

TEST_F(ClipboardItemSealing, SealingThenOpeningRestoresEveryFieldByteForByte)
{
    const ClipboardItem original = fullEntry();
    ClipboardItem item = original;
    item.encryptContents();
    EXPECT_TRUE(item.isEncrypted);
    EXPECT_FALSE(item._text || item._imageData || item._fileURL);
    ASSERT_TRUE(item.encryptedText && item.encryptedImageData && item.encryptedFileURL);
    EXPECT_EQ(item.encryptedText->size(), QByteArray("plan.txt").size() + 28);

    EXPECT_EQ(item.text(), original._text);
    EXPECT_EQ(item.fileURL(), original._fileURL);
    EXPECT_EQ(item.imageData(), original._imageData);

    item.decryptContents();
    EXPECT_EQ(item, original);
    EXPECT_EQ(encryptionFailures(), 0);
}

TEST_F(ClipboardItemSealing, ConversionsInTheirTargetStateChangeNothing)
{
    ClipboardItem sealed = fullEntry();
    sealed.encryptContents();
    const ClipboardItem sealedCopy = sealed;
    sealed.encryptContents();
    EXPECT_EQ(sealed, sealedCopy);

    const ClipboardItem plainCopy = fullEntry();
    ClipboardItem plain = plainCopy;
    plain.decryptContents();
    EXPECT_EQ(plain, plainCopy);
}

TEST_F(ClipboardItemSealing, ReadingRuleUsesPlainFieldsUnlessLockedAndSealed)
{
    ClipboardItem lockedPlain = fullEntry();
    EXPECT_EQ(lockedPlain.text(), QStringLiteral("plan.txt"));
    EXPECT_EQ(lockedPlain.imageData(), lockedPlain._imageData);

    ClipboardItem image = ClipboardItem::makeImage(QByteArray("png"));
    image.locked = true;
    image.encryptContents();
    const int readsBefore = keyring.keychain.backing.copyCalls;
    EXPECT_FALSE(image.text());
    EXPECT_EQ(keyring.keychain.backing.copyCalls, readsBefore);
    EXPECT_EQ(image.imageData(), QByteArray("png"));

    // Unlocked but still sealed (opening stopped part way): the plain fields are read.
    image.locked = false;
    EXPECT_FALSE(image.imageData());
}

TEST_F(ClipboardItemSealing, LockedSealedFileWhoseKeyIsGoneReadsNothing)
{
    ClipboardItem item = fullEntry();
    item.encryptContents();
    keyring.keychain.forgetKey();
    EXPECT_FALSE(item.text());
    EXPECT_EQ(encryptionFailures(), 1);
    EXPECT_FALSE(item.fileURL());
    EXPECT_EQ(encryptionFailures(), 2);
}

TEST_F(ClipboardItemSealing, SealingStopsPartWayAndResumesLater)
{
    const ClipboardItem original = fullEntry();
    ClipboardItem item = original;
    keyring.keychain.readsLeft = 1; // the first read finds no key and creates one; the image's read fails
    item.encryptContents();
    keyring.keychain.readsLeft = -1;
    EXPECT_FALSE(item.isEncrypted);
    EXPECT_TRUE(item.encryptedText);
    EXPECT_FALSE(item._text);
    EXPECT_TRUE(item._imageData);
    EXPECT_TRUE(item._fileURL);
    EXPECT_FALSE(item.text()); // sealed part reads as nothing while not fully sealed

    item.decryptContents(); // isEncrypted is false: nothing opens
    EXPECT_FALSE(item._text);

    item.encryptContents();
    EXPECT_TRUE(item.isEncrypted);
    item.decryptContents();
    EXPECT_EQ(item, original);
}

TEST_F(ClipboardItemSealing, OpeningStopsPartWayAndRetriesTheRest)
{
    const ClipboardItem original = fullEntry();
    ClipboardItem item = original;
    item.encryptContents();
    keyring.keychain.readsLeft = 1; // the text opens, the image does not
    item.decryptContents();
    EXPECT_TRUE(item.isEncrypted);
    EXPECT_EQ(item._text, original._text);
    EXPECT_FALSE(item.encryptedText);
    EXPECT_TRUE(item.encryptedImageData);
    EXPECT_TRUE(item.encryptedFileURL);

    keyring.keychain.readsLeft = -1;
    item.decryptContents();
    EXPECT_EQ(item, original);
}
