#include "history/EncryptionManager.h"

#include "core/AppInfo.h"
#include "core/NotificationCenter.h"
#include "platform/Crypto.h"
#include "platform/fake/FakeKeychain.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

namespace korvalt {
namespace {

using platform::FakeKeychain;
using platform::KeychainOutcome;

const QString account = QStringLiteral("encryption-key");

// The two ways of sealing or opening a value: into a new buffer, or over the bytes themselves.
enum class Way { copying, inPlace };
constexpr std::array ways = {Way::copying, Way::inPlace};

std::string wayName(Way way)
{
    return way == Way::copying ? "copying" : "inPlace";
}

// Records the Encryption category's messages while installed.
class LogCapture {
public:
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }

    static QStringList lines() { return s_lines; }
    static void clear() { s_lines.clear(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (QByteArray(context.category) != KORVALT_APP_ID ".Encryption")
            return;
        // Every message of this service is an error-level line.
        s_lines.append((type == QtCriticalMsg ? QString() : QStringLiteral("[not critical] ")) + message);
    }

    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

class EncryptionManagerTest : public ::testing::Test {
protected:
    EncryptionManagerTest()
    {
        m_token = NotificationCenter::defaultCenter().addObserver(
            Notifications::encryptionFailed, [this](const QVariantMap &info) { posts.push_back(info); });
    }

public:
    ~EncryptionManagerTest() override { NotificationCenter::defaultCenter().removeObserver(m_token); }

protected:
    std::optional<QByteArray> storedKey() const { return keychain.stored(appIdentifier(), account); }

    static QVariantMap failure(const char *operation, const QString &reason)
    {
        return {{QStringLiteral("operation"), QString::fromLatin1(operation)}, {QStringLiteral("reason"), reason}};
    }

    // The in-place way seals between room for nonce and tag, which must become the sealed value.
    std::optional<QByteArray> seal(Way sealing, const QByteArray &plaintext)
    {
        if (sealing == Way::copying)
            return manager.encrypt(plaintext);
        QByteArray buffer = QByteArray(12, '\x5a') + plaintext + QByteArray(16, '\x5a');
        const std::optional<QByteArrayView> sealed = manager.encryptInPlace(std::span(buffer.data(), buffer.size()));
        if (!sealed)
            return std::nullopt;
        EXPECT_EQ(sealed->data(), buffer.constData());
        EXPECT_EQ(sealed->size(), buffer.size());
        return buffer;
    }

    // The in-place way opens a copy, which must end up holding the plaintext between nonce and tag.
    std::optional<QByteArray> open(Way opening, const QByteArray &sealed)
    {
        if (opening == Way::copying)
            return manager.decrypt(sealed);
        QByteArray buffer = sealed;
        const std::optional<QByteArrayView> opened = manager.decryptInPlace(std::span(buffer.data(), buffer.size()));
        if (!opened)
            return std::nullopt;
        EXPECT_EQ(opened->data(), buffer.constData() + 12);
        EXPECT_EQ(opened->size(), buffer.size() - 28);
        return opened->toByteArray();
    }

    FakeKeychain keychain;
    EncryptionManager manager {&keychain, appIdentifier()};
    LogCapture log;
    std::vector<QVariantMap> posts;

private:
    NotificationCenter::Token m_token = 0;
};

TEST_F(EncryptionManagerTest, UsesTheApplicationIdentifierAndFixedAccount)
{
    EXPECT_EQ(EncryptionManager::shared().keychainService, appIdentifier());
    EXPECT_EQ(EncryptionManager::shared().keychainAccount, account);
}

struct Plaintext {
    const char *name;
    QByteArray bytes;
};

class EncryptionRoundTrip : public EncryptionManagerTest,
                            public ::testing::WithParamInterface<std::tuple<Plaintext, Way, Way>> { };

TEST_P(EncryptionRoundTrip, SealsToCombinedFormAndOpensBack)
{
    const auto &[text, sealing, opening] = GetParam();
    const QByteArray &plaintext = text.bytes;
    const std::optional<QByteArray> sealed = seal(sealing, plaintext);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->size(), plaintext.size() + 28);

    const std::optional<QByteArray> opened = open(opening, *sealed);
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, plaintext);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(posts.empty());
}

INSTANTIATE_TEST_SUITE_P(Plaintexts, EncryptionRoundTrip,
    ::testing::Combine(
        ::testing::Values(Plaintext {"empty", QByteArray()}, Plaintext {"oneByte", QByteArray("x")},
            Plaintext {"withNuls", QByteArray("\0a\0b\0", 5)}, Plaintext {"oneKilobyte", QByteArray(1024, '\xa5')},
            Plaintext {"oneMegabyte", platform::secureRandomBytes(1 << 20)}),
        ::testing::ValuesIn(ways), ::testing::ValuesIn(ways)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + "_sealed_" + wayName(std::get<1>(info.param)) + "_opened_"
            + wayName(std::get<2>(info.param));
    });

TEST_F(EncryptionManagerTest, EverySealingHasAFreshNonce)
{
    const QByteArray plaintext = QByteArrayLiteral("same plaintext");
    for (const Way sealing : ways) {
        SCOPED_TRACE(wayName(sealing));
        const std::optional<QByteArray> first = seal(sealing, plaintext);
        const std::optional<QByteArray> second = seal(sealing, plaintext);
        ASSERT_TRUE(first && second);
        EXPECT_NE(first->left(12), second->left(12));
        EXPECT_NE(*first, *second);
        EXPECT_EQ(manager.decrypt(*first), plaintext);
        EXPECT_EQ(manager.decrypt(*second), plaintext);
    }
}

TEST_F(EncryptionManagerTest, TheKeyIsReadFromTheKeychainOnEveryUse)
{
    const std::optional<QByteArray> sealed = manager.encrypt(QByteArrayLiteral("a"));
    ASSERT_TRUE(sealed);
    manager.decrypt(*sealed);
    manager.encrypt(QByteArrayLiteral("b"));
    EXPECT_EQ(keychain.copyCalls, 3);
    EXPECT_EQ(keychain.addCalls, 1);
}

struct Malformed {
    const char *name;
    QByteArray sealed;
    QString reason;
};

class MalformedSealedValue : public EncryptionManagerTest,
                             public ::testing::WithParamInterface<std::tuple<Malformed, Way>> { };

TEST_P(MalformedSealedValue, FailsWithOneLogLineAndOneNotification)
{
    const auto &[malformed, opening] = GetParam();
    ASSERT_TRUE(manager.encrypt(QByteArrayLiteral("creates the key")));

    EXPECT_FALSE(open(opening, malformed.sealed));
    EXPECT_EQ(log.lines(), QStringList {QStringLiteral("decrypt: AES-GCM open failed: ") + malformed.reason});
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts.front(), failure("decrypt", malformed.reason));
    EXPECT_EQ(posts.front().keys(), (QStringList {QStringLiteral("operation"), QStringLiteral("reason")}));
}

INSTANTIATE_TEST_SUITE_P(Inputs, MalformedSealedValue,
    ::testing::Combine(
        ::testing::Values(Malformed {"empty", QByteArray(), QStringLiteral("incorrect parameter size")},
            Malformed {"oneByteShortOfNonceAndTag", QByteArray(27, '\0'), QStringLiteral("incorrect parameter size")},
            Malformed {"nonceAndTagOnlyOfGarbage", QByteArray(28, '\x11'), QStringLiteral("authentication failure")},
            Malformed {"garbage", QByteArray(100, '\x22'), QStringLiteral("authentication failure")}),
        ::testing::ValuesIn(ways)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + "_" + wayName(std::get<1>(info.param));
    });

TEST_F(EncryptionManagerTest, FlippingAnyBitMakesOpeningFail)
{
    const std::optional<QByteArray> sealed = manager.encrypt(QByteArrayLiteral("sixteen byte msg"));
    ASSERT_TRUE(sealed);
    for (const Way opening : ways) {
        SCOPED_TRACE(wayName(opening));
        posts.clear();
        int opened = 0;
        for (qsizetype bit = 0; bit < sealed->size() * 8; ++bit) {
            QByteArray tampered = *sealed;
            tampered[bit / 8] = char(tampered[bit / 8] ^ (1 << (bit % 8)));
            if (open(opening, tampered))
                ++opened;
        }
        EXPECT_EQ(opened, 0);
        ASSERT_EQ(posts.size(), std::size_t(sealed->size() * 8));
        EXPECT_EQ(posts.back(), failure("decrypt", QStringLiteral("authentication failure")));
    }
}

TEST_F(EncryptionManagerTest, FirstSealingCreatesAndStoresTheKeySilently)
{
    const std::optional<QByteArray> sealed = manager.encrypt(QByteArrayLiteral("first"));
    ASSERT_TRUE(sealed);

    const std::optional<QByteArray> key = storedKey();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->size(), 32);
    EXPECT_EQ(platform::aesGcmOpen(*key, *sealed).bytes, QByteArrayLiteral("first"));
    // The delete before the add found nothing (-25300), which is not worth a line.
    EXPECT_EQ(keychain.deleteCalls, 1);
    EXPECT_EQ(keychain.addCalls, 1);
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(posts.empty());
}

TEST_F(EncryptionManagerTest, FirstOpeningAlsoCreatesTheKey)
{
    const std::optional<QByteArray> foreign = platform::aesGcmSeal(QByteArray(32, '\x01'), "x").bytes;
    ASSERT_TRUE(foreign);
    EXPECT_FALSE(manager.decrypt(*foreign));
    EXPECT_TRUE(storedKey());
    EXPECT_EQ(log.lines(), QStringList {QStringLiteral("decrypt: AES-GCM open failed: authentication failure")});
}

struct KeychainFailure {
    const char *name;
    KeychainOutcome outcome;
    int status; // the number the log lines show
    bool answersNoData; // found without bytes
};

class KeychainLookupFailure : public EncryptionManagerTest, public ::testing::WithParamInterface<KeychainFailure> {
protected:
    void SetUp() override
    {
        if (GetParam().answersNoData)
            keychain.copyAnswersNoData = true;
        else
            keychain.copyOutcome = GetParam().outcome;
    }

    QStringList expectedLines(const char *operation) const
    {
        const QString status = QString::number(GetParam().status);
        return {QStringLiteral("loadKeyFromKeychain: unexpected status ") + status,
            QStringLiteral("getOrCreateKey: Keychain error ") + status
                + QString::fromUtf8(" — refusing to create new key to prevent data loss"),
            QString::fromLatin1(operation) + QStringLiteral(": failed to get or create key")};
    }
};

TEST_P(KeychainLookupFailure, CreatesNoKeyAndReportsKeyUnavailable)
{
    for (const Way sealing : ways) {
        SCOPED_TRACE(wayName(sealing));
        log.clear();
        EXPECT_FALSE(seal(sealing, QByteArrayLiteral("plain")));
        EXPECT_EQ(log.lines(), expectedLines("encrypt"));
    }
    for (const Way opening : ways) {
        SCOPED_TRACE(wayName(opening));
        log.clear();
        EXPECT_FALSE(open(opening, QByteArray(40, '\0')));
        EXPECT_EQ(log.lines(), expectedLines("decrypt"));
    }

    EXPECT_EQ(keychain.deleteCalls, 0);
    EXPECT_EQ(keychain.addCalls, 0);
    // Every use failed and logged; the user hears of the outage once.
    EXPECT_EQ(posts, std::vector {failure("encrypt", QStringLiteral("key-unavailable"))});
}

// Each stretch without a usable key is announced once, at its first failure, whatever fails in it.
TEST_F(EncryptionManagerTest, OneNoticePerOutage)
{
    const auto failMany = [&] {
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(manager.encrypt(QByteArrayLiteral("plain")));
            EXPECT_FALSE(manager.decrypt(QByteArray(40, '\0')));
        }
    };
    ASSERT_TRUE(manager.encrypt(QByteArrayLiteral("plain")));
    keychain.copyOutcome = KeychainOutcome::Locked;
    failMany();
    EXPECT_EQ(posts.size(), 1u);

    keychain.copyOutcome.reset();
    ASSERT_TRUE(manager.encrypt(QByteArrayLiteral("plain")));
    // A data fault is no outage: each one is announced.
    EXPECT_FALSE(manager.decrypt(QByteArray(40, '\0')));
    EXPECT_FALSE(manager.decrypt(QByteArray(40, '\0')));
    EXPECT_EQ(posts.size(), 3u);

    // A key of the wrong length cannot be used either.
    keychain.deleteItem(appIdentifier(), account);
    ASSERT_EQ(keychain.add(appIdentifier(), account, QByteArrayLiteral("short")).outcome, KeychainOutcome::Done);
    failMany();
    ASSERT_EQ(posts.size(), 4u);
    EXPECT_EQ(posts.back(), failure("encrypt", QStringLiteral("invalid key size 5")));
}

INSTANTIATE_TEST_SUITE_P(Statuses, KeychainLookupFailure,
    ::testing::Values(KeychainFailure {"locked", KeychainOutcome::Locked, -25308, false},
        KeychainFailure {"noKeyring", KeychainOutcome::Unavailable, -25291, false},
        KeychainFailure {"noDefaultKeyring", KeychainOutcome::NoDefaultKeyring, -25307, false},
        KeychainFailure {"transport", KeychainOutcome::NoAnswer, -36, false},
        KeychainFailure {"promptDismissed", KeychainOutcome::Cancelled, -128, false},
        KeychainFailure {"internal", KeychainOutcome::Failed, -26276, false},
        KeychainFailure {"duplicate", KeychainOutcome::AlreadyExists, -25299, false},
        KeychainFailure {"successWithoutData", KeychainOutcome::Found, 0, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EncryptionManagerTest, WithoutAKeychainNothingIsSealedAndNoKeyIsMade)
{
    EncryptionManager unwired(nullptr, appIdentifier());
    EXPECT_FALSE(unwired.encrypt(QByteArrayLiteral("plain")));
    EXPECT_EQ(log.lines().value(0), QStringLiteral("loadKeyFromKeychain: unexpected status -25291"));
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts.front(), failure("encrypt", QStringLiteral("key-unavailable")));
}

class KeySaveFailure : public EncryptionManagerTest, public ::testing::WithParamInterface<const char *> {
protected:
    std::optional<QByteArray> run(const QByteArray &input)
    {
        const QByteArray use(GetParam());
        const Way way = use.endsWith("InPlace") ? Way::inPlace : Way::copying;
        return use.startsWith("encrypt") ? seal(way, input) : open(way, input);
    }
    // Both ways of sealing, and of opening, log and report as the one operation.
    const char *operation() const { return QByteArray(GetParam()).startsWith("encrypt") ? "encrypt" : "decrypt"; }
};

TEST_P(KeySaveFailure, AddFailureLogsItsStatusAndReportsKeyUnavailable)
{
    keychain.addOutcome = KeychainOutcome::NoAnswer;
    EXPECT_FALSE(run(QByteArray(40, '\0')));
    EXPECT_EQ(log.lines(),
        (QStringList {QStringLiteral("saveKeyToKeychain: SecItemAdd failed with -36"),
            QString::fromLatin1(operation()) + QStringLiteral(": failed to get or create key")}));
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts.front(), failure(operation(), QStringLiteral("key-unavailable")));
    EXPECT_FALSE(storedKey());
}

TEST_P(KeySaveFailure, DeleteFailureIsLoggedAndTheKeyStillStored)
{
    keychain.deleteOutcome = KeychainOutcome::Locked;
    run(QByteArray(40, '\0'));
    EXPECT_EQ(log.lines().value(0), QStringLiteral("saveKeyToKeychain: delete returned -25308"));
    EXPECT_TRUE(storedKey());
    EXPECT_EQ(keychain.addCalls, 1);
}

INSTANTIATE_TEST_SUITE_P(Operations, KeySaveFailure,
    ::testing::Values("encrypt", "encryptInPlace", "decrypt", "decryptInPlace"),
    [](const auto &info) { return std::string(info.param); });

TEST_F(EncryptionManagerTest, SealingFailureReportsTheCryptoError)
{
    // A stored key is used as it is, whatever its length.
    ASSERT_EQ(keychain.add(appIdentifier(), account, QByteArrayLiteral("short")).outcome, KeychainOutcome::Done);
    for (const Way sealing : ways) {
        SCOPED_TRACE(wayName(sealing));
        log.clear();
        EXPECT_FALSE(seal(sealing, QByteArrayLiteral("plain")));
        EXPECT_EQ(log.lines(), QStringList {QStringLiteral("encrypt: AES-GCM seal failed: invalid key size 5")});
    }
    // The key stays unusable: one notice.
    EXPECT_EQ(posts, std::vector {failure("encrypt", QStringLiteral("invalid key size 5"))});
}

TEST_F(EncryptionManagerTest, SealingInPlaceRefusesABufferWithoutRoomForNonceAndTag)
{
    QByteArray buffer(27, '\0');
    EXPECT_FALSE(manager.encryptInPlace(std::span(buffer.data(), buffer.size())));
    EXPECT_EQ(log.lines(), QStringList {QStringLiteral("encrypt: AES-GCM seal failed: incorrect parameter size")});
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts.front(), failure("encrypt", QStringLiteral("incorrect parameter size")));
}

TEST_F(EncryptionManagerTest, OpeningUnderAKeyOfTheWrongSizeReportsTheCryptoError)
{
    ASSERT_EQ(keychain.add(appIdentifier(), account, QByteArrayLiteral("short")).outcome, KeychainOutcome::Done);
    for (const Way opening : ways) {
        SCOPED_TRACE(wayName(opening));
        log.clear();
        EXPECT_FALSE(open(opening, QByteArray(40, '\0')));
        EXPECT_EQ(log.lines(), QStringList {QStringLiteral("decrypt: AES-GCM open failed: invalid key size 5")});
    }
    EXPECT_EQ(posts, std::vector {failure("decrypt", QStringLiteral("invalid key size 5"))});
}

TEST_F(EncryptionManagerTest, AfterTheKeyIsDeletedOldValuesStayUnreadableAndNewOnesUseTheNewKey)
{
    const std::optional<QByteArray> old = manager.encrypt(QByteArrayLiteral("sealed under the lost key"));
    ASSERT_TRUE(old);
    const std::optional<QByteArray> lostKey = storedKey();
    ASSERT_EQ(keychain.deleteItem(appIdentifier(), account).outcome, KeychainOutcome::Done);

    EXPECT_FALSE(manager.decrypt(*old));
    const std::optional<QByteArray> newKey = storedKey();
    ASSERT_TRUE(newKey);
    EXPECT_NE(newKey, lostKey);
    EXPECT_EQ(log.lines(), QStringList {QStringLiteral("decrypt: AES-GCM open failed: authentication failure")});

    const std::optional<QByteArray> fresh = manager.encrypt(QByteArrayLiteral("sealed under the new key"));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(platform::aesGcmOpen(*newKey, *fresh).bytes, QByteArrayLiteral("sealed under the new key"));
    EXPECT_EQ(manager.decrypt(*fresh), QByteArrayLiteral("sealed under the new key"));
    EXPECT_EQ(storedKey(), newKey);
}

} // namespace
} // namespace korvalt
