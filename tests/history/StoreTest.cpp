#include "history/Store.h"

#include "HistoryTestSupport.h"
#include "core/AppInfo.h"
#include "core/NotificationCenter.h"
#include "history/ClipboardItemJson.h"
#include "history/HistoryFile.h"
#include "history/ThumbnailCache.h"
#include "platform/Crypto.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace korvalt;
using namespace std::chrono_literals;
using Kind = ClipboardItem::Kind;

namespace {

const QString decryptFailed = QStringLiteral("Failed to decrypt history — file corrupt or key unavailable");
const QString plaintextWarning = QStringLiteral("Encryption unavailable — writing history as plaintext");

// The permission bits as the file system keeps them.
unsigned mode(const QString &path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QList<ClipboardItem> texts(int count)
{
    QList<ClipboardItem> items;
    for (int i = 0; i < count; ++i)
        items.append(ClipboardItem::makeText(QStringLiteral("entry %1").arg(i)));
    return items;
}

class StoreTest : public ::testing::Test {
protected:
    std::unique_ptr<Store> makeStore() { return std::make_unique<Store>(path, clock); }

    // The JSON in the file, opened when it is sealed.
    QByteArray fileJson()
    {
        QByteArray bytes = readFile(path);
        if (!bytes.startsWith(Store::fileMagic))
            return bytes;
        return EncryptionManager::shared().decrypt(bytes.mid(4)).value_or(QByteArray());
    }

    QList<ClipboardItem> fileItems() { return decodeItems(fileJson()).items.value_or(QList<ClipboardItem> {}); }

    // True when no write is waiting: a long wait writes nothing.
    bool writesNothingMore()
    {
        const QByteArray before = readFile(path);
        const bool existed = QFile::exists(path);
        clock->advance(1h);
        store->waitForDueWrites();
        return QFile::exists(path) == existed && readFile(path) == before;
    }

    QStringList asideFiles() const
    {
        return QDir(dir.path()).entryList({QStringLiteral("history.unreadable-*.json")}, QDir::Files);
    }

    void settle()
    {
        clock->advance(Store::saveDebounce);
        store->waitForDueWrites();
    }

    test::KeychainScope keyring;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("history.json"));
    std::shared_ptr<test::ManualSaveClock> clock = std::make_shared<test::ManualSaveClock>();
    std::unique_ptr<Store> store = makeStore();
};

} // namespace

TEST_F(StoreTest, CopyingAPinnedTextAgainMovesItToTheTopAndKeepsThePin)
{
    for (const bool pinned : {false, true}) {
        store->replaceAll({});
        ClipboardItem old = ClipboardItem::makeText(QStringLiteral("hello"));
        store->add(old);
        if (pinned)
            store->togglePin(store->items()[0]);
        store->add(ClipboardItem::makeText(QStringLiteral("other")));
        const ClipboardItem again = ClipboardItem::makeText(QStringLiteral("hello"));
        store->add(again);
        ASSERT_EQ(store->items().size(), 2);
        EXPECT_EQ(store->items()[0].id, again.id);
        EXPECT_EQ(store->items()[0].pinned, pinned);
        EXPECT_FALSE(store->itemWithID(old.id));
    }
}

TEST_F(StoreTest, DeduplicationNeedsEqualTextSameKindAndAnUnlockedEntry)
{
    store->add(ClipboardItem::makeText(QStringLiteral("x"), Kind::link));
    store->add(ClipboardItem::makeText(QStringLiteral("Caf\u00e9")));
    store->add(ClipboardItem::makeText(QStringLiteral("x")));
    EXPECT_EQ(store->items().size(), 3); // link and text of one text stay apart

    store->add(ClipboardItem::makeText(QStringLiteral("Cafe\u0301")));
    EXPECT_EQ(store->items().size(), 3); // canonically equal: replaced

    store->setLocked(store->items()[0], true);
    store->add(ClipboardItem::makeText(QStringLiteral("Caf\u00e9")));
    EXPECT_EQ(store->items().size(), 4); // the locked, sealed copy stays

    store->add(ClipboardItem::makeImage(QByteArray("png")));
    store->add(ClipboardItem::makeImage(QByteArray("png")));
    EXPECT_EQ(store->items().size(), 6); // images are never de-duplicated
}

TEST_F(StoreTest, AnAdditionOpensNoLockedEntry)
{
    const QList<ClipboardItem> entries = texts(20);
    store->replaceAll(entries);
    for (const ClipboardItem &item : entries)
        store->setLocked(item, true);
    const auto readsFor = [&](const ClipboardItem &item) {
        keyring.keychain.readsLeft = 1000;
        store->add(item);
        return 1000 - keyring.keychain.readsLeft;
    };
    // An image is never compared: its reads are the save's alone. A text whose twin is locked
    // reads no more, and the locked twin stays.
    const int imageReads = readsFor(ClipboardItem::makeImage(QByteArray("png")));
    EXPECT_EQ(readsFor(ClipboardItem::makeText(QStringLiteral("entry 3"))), imageReads);
    EXPECT_EQ(store->items().size(), 22);
}

TEST_F(StoreTest, TrimmingSparesPinnedAndLockedEntriesAndDropsTheThumbnailsOfWhatGoes)
{
    store->replaceAll(texts(250));
    EXPECT_EQ(store->items().size(), 250); // a replacement is installed unchanged
    store->setLocked(store->items().back(), true);
    store->togglePin(store->items()[248]);
    const QList<ClipboardItem> before = store->items();
    // The cache holds 100 thumbnails: a few on each side of the cut.
    const QList<ClipboardItem> thumbnailed = before.mid(190, 10) + before.mid(240, 10);
    const QImage image(1, 1, QImage::Format_ARGB32);
    for (const ClipboardItem &item : thumbnailed)
        ThumbnailCache::shared().insert(item.idString(), image, 1);
    ThumbnailCache::shared().followRemovals(*store);
    const ClipboardItem newest = ClipboardItem::makeText(QStringLiteral("newest"));

    QSignalSpy changes(store.get(), &Store::rowsChanged);
    store->add(newest);
    EXPECT_EQ(changes.count(), 2); // the insertion, and the trimmed run of rows
    ASSERT_EQ(store->items().size(), Store::limit);
    EXPECT_EQ(store->items()[0], newest);
    // The 51 oldest unmarked entries went; the pinned and the locked one stay at the bottom.
    EXPECT_EQ(store->items().mid(1, 197), before.mid(0, 197));
    EXPECT_EQ(store->items()[198], before[248]);
    EXPECT_EQ(store->items()[199], before[249]);
    for (const ClipboardItem &item : thumbnailed) {
        const bool kept = store->itemWithID(item.id).has_value();
        EXPECT_EQ(ThumbnailCache::shared().object(item.idString()).has_value(), kept) << qPrintable(item.idString());
        ThumbnailCache::shared().remove(item.idString());
    }
}

TEST_F(StoreTest, WhenEveryEntryIsPinnedOrLockedTheOldestGoes)
{
    QList<ClipboardItem> marked = texts(Store::limit);
    for (qsizetype i = 0; i < marked.size(); ++i)
        (i % 2 ? marked[i].pinned : marked[i].locked) = true;
    store->replaceAll(marked);
    ClipboardItem newest = ClipboardItem::makeText(QStringLiteral("newest"));
    newest.pinned = true;
    store->add(newest);
    ASSERT_EQ(store->items().size(), Store::limit);
    EXPECT_EQ(store->items()[0], newest);
    EXPECT_EQ(store->items().back(), marked[Store::limit - 2]);
}

TEST_F(StoreTest, ImagesPublishOnlyTheirInsertion)
{
    QSignalSpy changes(store.get(), &Store::rowsChanged);
    store->add(ClipboardItem::makeImage(QByteArray("png")));
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(StoreTest, StaleCopiesChangeNothingAndScheduleNoSave)
{
    store->replaceAll(texts(2));
    settle();
    ClipboardItem stale = store->items()[0];
    stale.pinned = true;
    QSignalSpy changes(store.get(), &Store::rowsChanged);
    store->remove(stale);
    store->togglePin(stale);
    store->setLocked(stale, true);
    store->setLocked(store->items()[0], false); // already unlocked
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(store->items(), fileItems());
    EXPECT_TRUE(writesNothingMore());
}

TEST_F(StoreTest, LockingSealsAndUnlockingOpensEachInOnePublishedStep)
{
    store->add(ClipboardItem::makeText(QStringLiteral("secret")));
    QSignalSpy changes(store.get(), &Store::rowsChanged);
    store->setLocked(store->items()[0], true);
    EXPECT_EQ(changes.count(), 1);
    const ClipboardItem &locked = store->items()[0];
    EXPECT_TRUE(locked.locked && locked.isEncrypted);
    EXPECT_FALSE(locked._text);
    EXPECT_EQ(locked.text(), QStringLiteral("secret"));
    settle();
    EXPECT_FALSE(fileJson().contains("secret"));

    store->setLocked(store->items()[0], false);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(store->items()[0]._text, QStringLiteral("secret"));
    EXPECT_FALSE(store->items()[0].isEncrypted);
}

TEST_F(StoreTest, RemovalsDropThumbnails)
{
    store->replaceAll(texts(4));
    const QList<ClipboardItem> items = store->items();
    const QImage image(1, 1, QImage::Format_ARGB32);
    for (const ClipboardItem &item : items)
        ThumbnailCache::shared().insert(item.idString(), image, 1);
    ThumbnailCache::shared().followRemovals(*store);

    store->remove(items[0]);
    EXPECT_FALSE(ThumbnailCache::shared().object(items[0].idString()));
    store->replaceAll({items[1], items[2]});
    EXPECT_FALSE(ThumbnailCache::shared().object(items[3].idString()));
    store->togglePin(items[1]);
    store->clearUnpinned();
    EXPECT_FALSE(ThumbnailCache::shared().object(items[2].idString()));
    EXPECT_TRUE(ThumbnailCache::shared().object(items[1].idString()));
    ThumbnailCache::shared().remove(items[1].idString());
}

TEST_F(StoreTest, AResetDropsTheThumbnailsOfTheEntriesItRemoves)
{
    const QList<ClipboardItem> items = texts(3);
    store->replaceAll(items);
    const QImage image(1, 1, QImage::Format_ARGB32);
    for (const ClipboardItem &item : items)
        ThumbnailCache::shared().insert(item.idString(), image, 1);
    ThumbnailCache::shared().followRemovals(*store);

    // A repeated id cannot be followed row by row: the list is reset.
    QSignalSpy rows(store.get(), &Store::rowsChanged);
    store->replaceAll({items[1], items[1]});
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows[0][0].value<Store::RowChange>().kind, Store::RowChange::Kind::reset);
    EXPECT_FALSE(ThumbnailCache::shared().object(items[0].idString()));
    EXPECT_TRUE(ThumbnailCache::shared().object(items[1].idString()));
    EXPECT_FALSE(ThumbnailCache::shared().object(items[2].idString()));
    ThumbnailCache::shared().remove(items[1].idString());
}

TEST_F(StoreTest, ClearUnpinnedKeepsPinnedAndLockedAndAlwaysSaves)
{
    store->replaceAll(texts(3));
    store->togglePin(store->items()[0]);
    store->setLocked(store->items()[1], true);
    store->clearUnpinned();
    ASSERT_EQ(store->items().size(), 2);
    settle();
    writeFile(path, "sentinel");
    store->clearUnpinned(); // removes nothing, still saves
    settle();
    EXPECT_EQ(fileItems(), store->items());
}

TEST_F(StoreTest, ItemWithIDFindsByIdentity)
{
    store->replaceAll(texts(3));
    ClipboardItem wanted = store->items()[1];
    EXPECT_EQ(store->itemWithID(wanted.id), wanted);
    EXPECT_FALSE(store->itemWithID(QUuid::createUuid()));
}

TEST_F(StoreTest, ABurstOfChangesIsWrittenOnceAfterTheLastOne)
{
    store->add(ClipboardItem::makeText(QStringLiteral("1")));
    clock->advance(100ms);
    store->add(ClipboardItem::makeText(QStringLiteral("2")));
    clock->advance(100ms);
    store->add(ClipboardItem::makeText(QStringLiteral("3")));
    clock->advance(340ms);
    store->waitForDueWrites();
    EXPECT_FALSE(QFile::exists(path));
    clock->advance(10ms);
    store->waitForDueWrites();
    EXPECT_EQ(fileItems(), store->items());
    EXPECT_EQ(fileItems().size(), 3);
}

// Changes that keep coming faster than the debounce still reach the file: the first unwritten one
// within a second, and the next window starts with the first change after that write.
TEST_F(StoreTest, ChangesThatKeepComingAreWrittenWithinASecondOfTheFirst)
{
    for (const auto interval : {200ms, 340ms}) {
        SCOPED_TRACE(interval.count());
        QFile::remove(path);
        store = makeStore();
        auto elapsed = 0ms;
        int made = 0;
        while (elapsed + interval < Store::saveDeadline) {
            store->add(ClipboardItem::makeText(QStringLiteral("copy %1").arg(++made)));
            clock->advance(interval);
            elapsed += interval;
        }
        store->add(ClipboardItem::makeText(QStringLiteral("copy %1").arg(++made)));
        clock->advance(Store::saveDeadline - elapsed - 1ms);
        store->waitForDueWrites();
        EXPECT_FALSE(QFile::exists(path));
        clock->advance(1ms);
        store->waitForDueWrites();
        EXPECT_EQ(fileItems().size(), made);

        // The next change opens a new window, bounded the same way.
        for (auto sinceWrite = 0ms; sinceWrite < Store::saveDeadline; sinceWrite += interval) {
            store->add(ClipboardItem::makeText(QStringLiteral("copy %1").arg(++made)));
            clock->advance(interval);
            store->waitForDueWrites();
        }
        EXPECT_EQ(fileItems(), store->items());
    }
}

TEST_F(StoreTest, SaveNowWritesAPendingChangeAtOnceAndCancelsTheDebouncedWrite)
{
    store->add(ClipboardItem::makeText(QStringLiteral("last")));
    store->saveNow();
    EXPECT_EQ(fileItems(), store->items());
    writeFile(path, "sentinel");
    EXPECT_TRUE(writesNothingMore());
}

TEST_F(StoreTest, SealedFileIsMagicPlusOneBoxAndLoadsBack)
{
    QList<ClipboardItem> items = texts(3);
    items.append(ClipboardItem::makeText(QString::fromUtf8("\"quoted\"\ttab \\ \x01 ünïcødé")));
    items.append(ClipboardItem::makeImage(QByteArray(100000, '\x7f')));
    store->replaceAll(items);
    store->saveNow();
    QByteArray bytes = readFile(path);
    const QByteArray json = *encodeItems(store->items());
    EXPECT_TRUE(bytes.startsWith("KRV1"));
    EXPECT_EQ(bytes.size(), json.size() + 32);
    EXPECT_EQ(fileJson(), json);
    EXPECT_EQ(makeStore()->items(), store->items());
}

class StorePlainFallback : public StoreTest, public ::testing::WithParamInterface<bool> { };

// Sealing fails for want of a key, or under a key that cannot seal once the history is encoded.
TEST_P(StorePlainFallback, TheFileIsPlainJsonAndSaysSo)
{
    if (GetParam()) {
        const QString service = appIdentifier(), account = QStringLiteral("encryption-key");
        keyring.keychain.deleteItem(service, account);
        ASSERT_EQ(keyring.keychain.add(service, account, "short").outcome, platform::KeychainOutcome::Done);
    } else {
        EncryptionManager::shared().setKeychain(nullptr);
    }
    store->replaceAll(texts(3));
    test::LogCapture log(KORVALT_APP_ID ".Store");
    store->saveNow();
    EXPECT_EQ(readFile(path), *encodeItems(store->items()));
    EXPECT_EQ(log.criticalMessages(), QStringList {plaintextWarning});
}

INSTANTIATE_TEST_SUITE_P(Causes, StorePlainFallback, ::testing::Bool(),
    [](const auto &info) { return info.param ? "keyOfTheWrongSize" : "noKeychain"; });

TEST_F(StoreTest, APlainFileLoadsAndIsSealedAtTheNextSave)
{
    writeFile(path, "[]");
    store = makeStore();
    EXPECT_TRUE(store->items().isEmpty());
    store->saveNow();
    EXPECT_TRUE(readFile(path).startsWith("KRV1"));
    EXPECT_EQ(fileJson(), QByteArray("[]"));
}

// At launch the history loads while the rest of the program starts: the first use waits for it,
// so nothing is done to a history that is not there yet, and the load's findings hold.
TEST_F(StoreTest, AHistoryLoadedInTheBackgroundIsInPlaceBeforeTheFirstChange)
{
    store->replaceAll(texts(3));
    store->saveNow();
    const QByteArray sealed = readFile(path);
    store = std::make_unique<Store>(path, clock, Store::Loading::inBackground);
    store->add(ClipboardItem::makeText(QStringLiteral("entry 1")));
    const QStringList expected {QStringLiteral("entry 1"), QStringLiteral("entry 0"), QStringLiteral("entry 2")};
    QStringList loaded;
    for (const ClipboardItem &item : store->items())
        loaded.append(*item.text());
    EXPECT_EQ(loaded, expected);

    // The file was sealed: without a key now, the change waits and nothing is written in the clear.
    keyring.keychain.backing.copyOutcome = platform::KeychainOutcome::Locked;
    store->saveNow();
    EXPECT_EQ(readFile(path), sealed);
}

TEST_F(StoreTest, ALoadedHistoryIsKeptUnchangedUntilTheNextAddition)
{
    QList<ClipboardItem> many = texts(250);
    many.append(many[0]); // duplicates, too, are kept as loaded
    writeFile(path, *encodeItems(many));
    store = makeStore();
    EXPECT_EQ(store->items(), many);
}

TEST_F(StoreTest, EveryWriteLeavesTheFileAndItsFolderPrivate)
{
    store->add(ClipboardItem::makeText(QStringLiteral("first")));
    store->saveNow();
    EXPECT_EQ(mode(path), 0600u);
    for (const auto &[fileMode, folderMode] : {std::pair(0644, 0755), std::pair(0666, 0777), std::pair(0400, 0700)}) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(fileMode)), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), mode_t(folderMode)), 0);
        store->add(ClipboardItem::makeText(QStringLiteral("x%1").arg(fileMode)));
        settle();
        EXPECT_EQ(mode(path), 0600u) << std::oct << fileMode;
        EXPECT_EQ(mode(dir.path()), 0700u) << std::oct << folderMode;
    }
    EXPECT_EQ(makeStore()->items(), store->items());
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("history.json.*")}, QDir::Files | QDir::Hidden).isEmpty())
        << "a temporary file was left behind";
}

TEST_F(StoreTest, ALinkAtTheHistoryPathIsReplacedNotWrittenThrough)
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("target.json"));
    writeFile(target, "[]");
    ASSERT_TRUE(QFile::link(target, path));
    store = makeStore();
    store->add(ClipboardItem::makeText(QStringLiteral("secret")));
    store->saveNow();

    EXPECT_EQ(readFile(target), QByteArray("[]"));
    struct stat info { };
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(fileItems(), store->items());
}

TEST(StoreLocation, DefaultsToAPrivateFolderInTheUserDataFolder)
{
    const QString location = Store::defaultLocation();
    EXPECT_TRUE(location.endsWith(QStringLiteral("/Korvalt/history.json")));
    const QString folder = QFileInfo(location).absolutePath();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    QDir(folder).removeRecursively();
    Store::defaultLocation();
    EXPECT_EQ(mode(folder), 0700u);
}

namespace {

struct LoadFailure {
    const char *name;
    std::function<QByteArray()> contents; // needs the test keyring for sealed cases
    QString logLine;
    friend void PrintTo(const LoadFailure &failure, std::ostream *out) { *out << failure.name; }
};

QByteArray sealedFile(const QByteArray &json)
{
    return "KRV1" + *EncryptionManager::shared().encrypt(json);
}

class StoreLoadFailure : public StoreTest, public ::testing::WithParamInterface<LoadFailure> { };

} // namespace

TEST_P(StoreLoadFailure, LoadsEmptyLogsAndPreservesTheFile)
{
    const QByteArray contents = GetParam().contents();
    writeFile(path, contents);
    std::unique_ptr<Store> loaded;
    {
        test::LogCapture log(KORVALT_APP_ID ".Store");
        loaded = makeStore();
        const QStringList lines = log.criticalMessages();
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines[0].startsWith(GetParam().logLine)) << lines[0].toStdString();
    }
    EXPECT_TRUE(loaded->items().isEmpty());

    test::LogCapture log(KORVALT_APP_ID ".Store");
    loaded->add(ClipboardItem::makeText(QStringLiteral("new")));
    loaded->saveNow();
    const QStringList aside = asideFiles();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(dir.filePath(aside[0])), contents);
    EXPECT_EQ(log.criticalMessages().size(), 1);
    store = std::move(loaded);
    EXPECT_EQ(fileItems().size(), 1);

    // Only the first write moves a file aside.
    store->add(ClipboardItem::makeText(QStringLiteral("next")));
    store->saveNow();
    EXPECT_EQ(asideFiles().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Files, StoreLoadFailure,
    ::testing::Values(
        LoadFailure {"MagicAndTooShort", [] { return QByteArray("KRV1") + QByteArray(27, 'x'); }, decryptFailed},
        LoadFailure {"MagicAndShortestBox", [] { return QByteArray("KRV1") + QByteArray(28, '\0'); }, decryptFailed},
        LoadFailure {"FlippedBit",
            [] {
                QByteArray bytes = sealedFile("[]");
                bytes[20] = char(bytes[20] ^ 0x01);
                return bytes;
            },
            decryptFailed},
        LoadFailure {"TruncatedSeal", [] { return sealedFile(*encodeItems(texts(2))).chopped(1); }, decryptFailed},
        LoadFailure {"SealedBadJson", [] { return sealedFile("[{}]"); }, QStringLiteral("Failed to decode history: ")},
        LoadFailure {"EntryWithoutIsEncrypted",
            [] { return encodeItems(texts(2))->replace(",\"isEncrypted\":false", ""); },
            QStringLiteral("Failed to decode history: ")},
        LoadFailure {"TruncatedJson", [] { return encodeItems(texts(3))->chopped(5); },
            QStringLiteral("Failed to decode history: ")},
        LoadFailure {
            "WrongShape", [] { return QByteArray(R"({"items":[]})"); }, QStringLiteral("Failed to decode history: ")},
        LoadFailure {
            "DeepNesting", [] { return QByteArray(200000, '['); }, QStringLiteral("Failed to decode history: ")},
        LoadFailure {"BinaryGarbage", [] { return QByteArray("\x00\xff\xfe\x01garbage", 11); },
            QStringLiteral("Failed to decode history: ")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StoreTest, ASealedFileUnderAnotherKeyIsNotReplaced)
{
    store->replaceAll(texts(2));
    store->saveNow();
    const QByteArray sealed = readFile(path);
    keyring.keychain.forgetKey();
    store = makeStore();
    EXPECT_TRUE(store->items().isEmpty());
    store->add(ClipboardItem::makeText(QStringLiteral("new")));
    store->saveNow();
    const QStringList aside = asideFiles();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(dir.filePath(aside[0])), sealed);
}

TEST_F(StoreTest, MissingOrEmptyFilesLoadEmptyWithoutALogLineAndAreSimplyReplaced)
{
    for (const bool empty : {false, true}) {
        QFile::remove(path);
        if (empty)
            writeFile(path, "");
        test::LogCapture log(KORVALT_APP_ID ".Store");
        store = makeStore();
        EXPECT_TRUE(store->items().isEmpty());
        EXPECT_TRUE(log.lines().isEmpty());
        store->saveNow();
        EXPECT_TRUE(asideFiles().isEmpty());
    }
}

namespace {

// Ways the key can be out of reach for a while; `restore` brings it back.
struct KeyOutage {
    const char *name;
    std::function<void(test::RationedKeychain &keychain)> begin;
};

const QString service = appIdentifier();
const QString account = QStringLiteral("encryption-key");

const KeyOutage keyOutages[] = {
    {"locked",
        [](test::RationedKeychain &keychain) { keychain.backing.copyOutcome = platform::KeychainOutcome::Locked; }},
    {"noSecretService",
        [](test::RationedKeychain &keychain) {
            keychain.backing.copyOutcome = platform::KeychainOutcome::Unavailable;
        }},
    {"timedOut",
        [](test::RationedKeychain &keychain) { keychain.backing.copyOutcome = platform::KeychainOutcome::NoAnswer; }},
    {"keyOfTheWrongLength",
        [](test::RationedKeychain &keychain) {
            keychain.backing.deleteItem(service, account);
            keychain.backing.add(service, account, QByteArray(16, 'k'));
        }},
};

class StoreKeyOutage : public StoreTest, public ::testing::WithParamInterface<KeyOutage> {
protected:
    void SetUp() override
    {
        store->replaceAll(texts(3));
        store->saveNow();
        sealed = readFile(path);
        ASSERT_TRUE(sealed.startsWith("KRV1"));
        key = *keyring.keychain.backing.stored(service, account);
    }
    void beginOutage() { GetParam().begin(keyring.keychain); }
    void endOutage()
    {
        keyring.keychain.backing.copyOutcome.reset();
        keyring.keychain.backing.deleteItem(service, account);
        keyring.keychain.backing.add(service, account, key);
    }
    QList<QString> itemTexts() const
    {
        QList<QString> result;
        for (const ClipboardItem &item : store->items())
            result.append(item.text().value_or(QString()));
        return result;
    }

    QByteArray sealed;
    QByteArray key;
};

} // namespace

// A sealed history that cannot be opened for want of a key is not broken: it stays where it is,
// and comes back, with what was copied in the meantime on top, once the key can be had.
TEST_P(StoreKeyOutage, AFileThatCannotBeOpenedYetIsKeptAndLoadedLater)
{
    beginOutage();
    {
        test::LogCapture log(KORVALT_APP_ID ".Store");
        store = makeStore();
        const QStringList lines = log.criticalMessages();
        ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
        EXPECT_EQ(lines[0], decryptFailed);
    }
    EXPECT_TRUE(store->items().isEmpty());
    store->add(ClipboardItem::makeText(QStringLiteral("meantime")));
    store->add(ClipboardItem::makeText(QStringLiteral("entry 1")));
    EXPECT_TRUE(writesNothingMore());
    {
        test::LogCapture log(KORVALT_APP_ID ".Store");
        store->saveNow();
        EXPECT_TRUE(log.criticalMessages().contains(QStringLiteral(
            "History key unavailable — 2 changes could not be written; the sealed history file is kept")))
            << log.criticalMessages().join('\n').toStdString();
    }
    EXPECT_EQ(readFile(path), sealed);
    EXPECT_TRUE(asideFiles().isEmpty());

    endOutage();
    store->add(ClipboardItem::makeText(QStringLiteral("after")));
    // The meantime's copies were added by the usual rules: "entry 1" again replaces the older one.
    const QList<QString> expected {QStringLiteral("after"), QStringLiteral("entry 1"), QStringLiteral("meantime"),
        QStringLiteral("entry 0"), QStringLiteral("entry 2")};
    EXPECT_EQ(itemTexts(), expected);
    settle();
    EXPECT_TRUE(readFile(path).startsWith("KRV1"));
    EXPECT_EQ(makeStore()->items(), store->items());
    EXPECT_TRUE(asideFiles().isEmpty());
}

// While the history on disk is sealed and no key can be had, changes wait in memory: the file is
// never rewritten in the clear, and the next save once the key is back writes them all.
TEST_P(StoreKeyOutage, ASealedHistoryIsNeverRewrittenInTheClear)
{
    store = makeStore();
    ASSERT_EQ(store->items().size(), 3);
    beginOutage();
    store->add(ClipboardItem::makeText(QStringLiteral("copied while locked")));
    store->togglePin(store->items()[1]);
    EXPECT_TRUE(writesNothingMore());
    store->saveNow();
    EXPECT_EQ(readFile(path), sealed);

    endOutage();
    store->retryHeldChanges();
    settle();
    EXPECT_TRUE(readFile(path).startsWith("KRV1"));
    EXPECT_EQ(fileItems(), store->items());
    EXPECT_EQ(fileItems().size(), 4);
}

// Every held save fails to seal; the user hears of the outage once, and of the next one again.
TEST_P(StoreKeyOutage, HeldSavesAnnounceTheOutageOnce)
{
    int notices = 0;
    const NotificationCenter::Token token = NotificationCenter::defaultCenter().addObserver(
        Notifications::encryptionFailed, [&](const QVariantMap &) { ++notices; });
    store = makeStore();
    for (int outage = 1; outage <= 2; ++outage) {
        beginOutage();
        for (int copy = 0; copy < 4; ++copy) {
            store->add(ClipboardItem::makeText(QStringLiteral("copy %1 %2").arg(outage).arg(copy)));
            settle();
        }
        EXPECT_EQ(notices, outage);
        endOutage();
        store->retryHeldChanges();
        settle();
        EXPECT_EQ(fileItems(), store->items());
    }
    NotificationCenter::defaultCenter().removeObserver(token);
}

INSTANTIATE_TEST_SUITE_P(Causes, StoreKeyOutage, ::testing::ValuesIn(keyOutages),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// Ways a write can fail while the old file stays whole; `end` gives the space back.
struct WriteFailure {
    const char *name;
    std::function<void(const QString &folder)> begin;
    std::function<void(const QString &folder)> end;
    friend void PrintTo(const WriteFailure &failure, std::ostream *out) { *out << failure.name; }
};

// A file no larger than this may be written meanwhile, as on a full disk.
constexpr rlim_t tinyFileLimit = 4096;

const WriteFailure writeFailures[] = {
    {"diskFull",
        [](const QString &) {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = tinyFileLimit;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        },
        [](const QString &) {
            rlimit limit {};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = limit.rlim_max;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }},
    // No file can be made beside the history: its folder has gone, a file in its place.
    {"folderGone",
        [](const QString &folder) {
            QDir(folder).removeRecursively();
            writeFile(folder, "not a folder");
        },
        [](const QString &folder) {
            QFile::remove(folder);
            QDir().mkpath(folder);
        }},
};

class StoreWriteFailure : public StoreTest, public ::testing::WithParamInterface<WriteFailure> {
protected:
    StoreWriteFailure()
    {
        m_token = NotificationCenter::defaultCenter().addObserver(
            Notifications::historySaveFailed, [this](const QVariantMap &info) { notices.append(info); });
    }

public:
    ~StoreWriteFailure() override
    {
        GetParam().end(folder);
        NotificationCenter::defaultCenter().removeObserver(m_token);
    }

protected:
    void beginFailure() { GetParam().begin(folder); }
    void endFailure() { GetParam().end(folder); }
    // Entries large enough to pass the tiny file limit.
    static ClipboardItem bigText(int number)
    {
        return ClipboardItem::makeText(QStringLiteral("copy %1 ").arg(number) + QString(2000, QLatin1Char('x')));
    }

    QTemporaryDir outer;
    QString folder = outer.filePath(QStringLiteral("Korvalt"));
    QVariantList notices;

private:
    NotificationCenter::Token m_token = 0;
};

} // namespace

// A write that fails says why each time, tells the user once per run of failures, and a quit that
// cannot write says how many changes are lost. The old file stays whole throughout.
TEST_P(StoreWriteFailure, IsLoggedWithItsReasonAndToldOncePerRun)
{
    QDir().mkpath(folder);
    path = folder + QStringLiteral("/history.json");
    store = makeStore();
    store->add(bigText(0));
    store->saveNow();
    const QByteArray before = readFile(path);
    ASSERT_FALSE(before.isEmpty());

    beginFailure();
    test::LogCapture log(KORVALT_APP_ID ".Store");
    for (int copy = 1; copy <= 3; ++copy) {
        store->add(bigText(copy));
        settle();
    }
    const QStringList failed = log.criticalMessages().filter(QStringLiteral("Failed to write the history file: "));
    EXPECT_EQ(failed.size(), 3) << log.criticalMessages().join('\n').toStdString();
    EXPECT_GT(failed.value(0).size(), QStringLiteral("Failed to write the history file: ").size() + 10);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_FALSE(notices[0].toMap().value(QStringLiteral("reason")).toString().isEmpty());
    if (QFile::exists(path)) { // the full disk leaves the old file as it was
        EXPECT_EQ(readFile(path), before);
    }

    store->saveNow();
    EXPECT_EQ(
        log.criticalMessages().filter(QStringLiteral("History file not written — 3 changes are lost: ")).size(), 1)
        << log.criticalMessages().join('\n').toStdString();

    // With room again a quit writes everything, changed since or not; the next run is told again.
    endFailure();
    store->saveNow();
    EXPECT_EQ(fileItems(), store->items());
    EXPECT_EQ(fileItems().size(), 4);
    beginFailure();
    store->add(bigText(4));
    settle();
    EXPECT_EQ(notices.size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Causes, StoreWriteFailure, ::testing::ValuesIn(writeFailures),
    [](const auto &info) { return std::string(info.param.name); });

namespace {

// Puts a file of another program's making in place of the history, as a sync tool or a restore does.
void replaceFile(const QString &path, const QByteArray &bytes)
{
    const QString other = path + QStringLiteral(".other");
    writeFile(other, bytes);
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
}

QStringList textsOf(const QList<ClipboardItem> &items)
{
    QStringList result;
    for (const ClipboardItem &item : items)
        result.append(item.text().value_or(QString()));
    return result;
}

} // namespace

// Another program's history put in place between two saves: its entries join ours, whether it
// replaced the file or rewrote it where it is, at a debounced save or at quit.
TEST_F(StoreTest, AFileReplacedBetweenTwoSavesIsReadBeforeItIsWritten)
{
    for (const bool atQuit : {false, true}) {
        for (const bool inPlace : {false, true}) {
            SCOPED_TRACE(QStringLiteral("at quit %1, in place %2").arg(atQuit).arg(inPlace).toStdString());
            QFile::remove(path);
            store = makeStore();
            store->replaceAll(texts(2));
            settle();
            QList<ClipboardItem> theirs = store->items();
            theirs.prepend(ClipboardItem::makeText(QStringLiteral("theirs")));
            theirs[1].pinned = true; // ours is the later word on an entry both hold
            const QByteArray sealed = "KRV1" + *EncryptionManager::shared().encrypt(*encodeItems(theirs));
            if (inPlace)
                writeFile(path, sealed);
            else
                replaceFile(path, sealed);

            store->add(ClipboardItem::makeText(QStringLiteral("ours")));
            if (atQuit)
                store->saveNow();
            else
                settle();
            const QStringList expected {
                QStringLiteral("ours"), QStringLiteral("theirs"), QStringLiteral("entry 0"), QStringLiteral("entry 1")};
            EXPECT_EQ(textsOf(store->items()), expected);
            EXPECT_FALSE(store->items()[2].pinned);
            EXPECT_EQ(fileItems(), store->items());
            EXPECT_TRUE(asideFiles().isEmpty());
        }
    }
}

// A history sealed under another key (another computer's) is set aside as a launch would, not lost.
TEST_F(StoreTest, AFileReplacedByOneUnderAnotherKeyIsSetAside)
{
    store->replaceAll(texts(2));
    settle();
    const QByteArray foreign = "KRV1" + *platform::aesGcmSeal(QByteArray(32, 'k'), *encodeItems(texts(5))).bytes;
    replaceFile(path, foreign);
    store->add(ClipboardItem::makeText(QStringLiteral("ours")));
    settle();
    const QStringList aside = asideFiles();
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(dir.filePath(aside[0])), foreign);
    EXPECT_EQ(fileItems(), store->items());
    EXPECT_EQ(store->items().size(), 3);
}

// A session that changes nothing writes nothing, not even at quit.
TEST_F(StoreTest, NothingIsWrittenWithoutAChange)
{
    store->replaceAll(texts(3));
    store->saveNow();
    const std::optional<HistoryFile::Identity> written = HistoryFile::identityOf(path);
    store = makeStore();
    store->retryHeldChanges();
    store->saveNow();
    store = makeStore();
    EXPECT_EQ(HistoryFile::identityOf(path), written);

    // A stale copy changes nothing either; a real change is written once.
    ClipboardItem stale = store->items()[0];
    stale.pinned = true;
    store->togglePin(stale);
    store->saveNow();
    EXPECT_EQ(HistoryFile::identityOf(path), written);
    store->togglePin(store->items()[0]);
    store->saveNow();
    const std::optional<HistoryFile::Identity> rewritten = HistoryFile::identityOf(path);
    EXPECT_NE(rewritten, written);
    store->saveNow();
    EXPECT_EQ(HistoryFile::identityOf(path), rewritten);
}

class StoreKeptPieces : public StoreTest, public ::testing::WithParamInterface<bool> { };

// Each save joins the JSON kept from earlier saves and makes only what changed: what it writes is
// exactly what encoding the whole history afresh gives, through pins, locks, removals and trims.
TEST_P(StoreKeptPieces, WriteTheSameBytesAsAFreshEncoding)
{
    const bool sealed = GetParam();
    if (!sealed)
        EncryptionManager::shared().setKeychain(nullptr);
    QList<ClipboardItem> items = texts(Store::limit - 3);
    items.insert(5, ClipboardItem::makeImage(QByteArray(200000, '\x11')));
    items.insert(9, ClipboardItem::makeFile(QUrl::fromLocalFile(QStringLiteral("/tmp/a file.txt"))));
    store->replaceAll(items);
    const auto writesAFreshEncoding = [&] {
        settle();
        const QByteArray fresh = *encodeItems(store->items());
        if (sealed)
            EXPECT_EQ(fileJson(), fresh);
        else
            EXPECT_EQ(readFile(path), fresh);
    };
    writesAFreshEncoding();
    const std::vector<std::function<void()>> changes {
        [&] { store->togglePin(store->items()[3]); },
        [&] { store->setLocked(store->items()[4], true); },
        [&] { store->add(ClipboardItem::makeText(QStringLiteral("entry 7"))); },
        [&] { store->togglePin(store->items()[5]); },
        [&] { store->add(ClipboardItem::makeImage(QByteArray(100, '\x22'))); },
        [&] { store->remove(store->items()[2]); },
        [&] { store->add(ClipboardItem::makeText(QStringLiteral("new"))); },
        [&] { store->add(ClipboardItem::makeText(QStringLiteral("newer"))); },
        [&] { store->replaceAll(store->items().mid(0, 50)); },
        [&] { store->clearUnpinned(); },
    };
    for (std::size_t step = 0; step < changes.size(); ++step) {
        SCOPED_TRACE(step);
        changes[step]();
        writesAFreshEncoding();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, StoreKeptPieces, ::testing::Bool(), [](const auto &info) { return info.param ? "sealed" : "plain"; });
