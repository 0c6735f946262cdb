// One behaviour contract for every Keychain backend, so that the fake the subsystem tests use
// answers exactly as the user's real keyring does.

#include "core/AppInfo.h"
#include "platform/Keychain.h"
#include "platform/fake/FakeKeychain.h"
#include "platform/linux/SecretServiceKeychain.h"

#include "ContractBackend.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace korvalt::platform {
namespace {

using Outcome = KeychainOutcome;

using Backend = test::ContractBackend<Keychain>;

QByteArray everyByteValue()
{
    QByteArray bytes(256, Qt::Uninitialized);
    for (int value = 0; value < 256; ++value)
        bytes[value] = char(value);
    return bytes;
}

class KeychainContract : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override { keychain = GetParam().make(); }

    void TearDown() override
    {
        for (const QString &name : {service, otherService}) {
            for (const QString &who : {account, otherAccount})
                keychain->deleteItem(name, who);
        }
    }

    // A service of its own for every test, so that runs and parallel tests never meet.
    static QString uniqueService()
    {
        return appIdentifier() + QStringLiteral(".test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    std::unique_ptr<Keychain> keychain;
    const QString service = uniqueService();
    const QString otherService = uniqueService();
    const QString account = QStringLiteral("encryption-key");
    const QString otherAccount = QStringLiteral("other-account");
};

TEST_P(KeychainContract, MissingItemIsNotFound)
{
    const Keychain::CopyResult copied = keychain->copyMatching(service, account);
    EXPECT_EQ(copied.outcome, Outcome::NotFound);
    EXPECT_FALSE(copied.data);
    EXPECT_EQ(keychain->deleteItem(service, account).outcome, Outcome::NotFound);
}

TEST_P(KeychainContract, AddCopyDeleteCycle)
{
    const QByteArray first = QByteArrayLiteral("first secret");
    const QByteArray second = QByteArrayLiteral("second secret");

    ASSERT_EQ(keychain->add(service, account, first).outcome, Outcome::Done);
    const Keychain::CopyResult copied = keychain->copyMatching(service, account);
    EXPECT_EQ(copied.outcome, Outcome::Found);
    EXPECT_EQ(copied.data, first);

    EXPECT_EQ(keychain->deleteItem(service, account).outcome, Outcome::Done);
    EXPECT_EQ(keychain->copyMatching(service, account).outcome, Outcome::NotFound);
    EXPECT_EQ(keychain->deleteItem(service, account).outcome, Outcome::NotFound);

    ASSERT_EQ(keychain->add(service, account, second).outcome, Outcome::Done);
    EXPECT_EQ(keychain->copyMatching(service, account).data, second);
}

TEST_P(KeychainContract, AddOverExistingItemIsDuplicateAndKeepsTheStoredBytes)
{
    ASSERT_EQ(keychain->add(service, account, QByteArrayLiteral("kept")).outcome, Outcome::Done);
    EXPECT_EQ(keychain->add(service, account, QByteArrayLiteral("refused")).outcome, Outcome::AlreadyExists);
    EXPECT_EQ(keychain->copyMatching(service, account).data, QByteArrayLiteral("kept"));

    // One delete removes the (single) item entirely.
    EXPECT_EQ(keychain->deleteItem(service, account).outcome, Outcome::Done);
    EXPECT_EQ(keychain->copyMatching(service, account).outcome, Outcome::NotFound);
}

TEST_P(KeychainContract, BinaryBytesRoundTripExactly)
{
    QByteArray key(32, '\0');
    key[5] = '\x01';
    key[31] = '\xff';
    const QByteArray payloads[] = {
        key,
        QByteArray(32, '\0'),
        QByteArray("\0leading and trailing NUL\0", 26),
        everyByteValue(),
        QByteArrayLiteral("\xc3\x28 invalid UTF-8 \xff\xfe"),
    };
    for (const QByteArray &payload : payloads) {
        SCOPED_TRACE(payload.toHex().toStdString());
        ASSERT_EQ(keychain->add(service, account, payload).outcome, Outcome::Done);
        const Keychain::CopyResult copied = keychain->copyMatching(service, account);
        EXPECT_EQ(copied.outcome, Outcome::Found);
        ASSERT_TRUE(copied.data);
        EXPECT_EQ(copied.data->size(), payload.size());
        EXPECT_EQ(*copied.data, payload);
        ASSERT_EQ(keychain->deleteItem(service, account).outcome, Outcome::Done);
    }
}

TEST_P(KeychainContract, ServicesAndAccountsAreIndependent)
{
    ASSERT_EQ(keychain->add(service, account, QByteArrayLiteral("a")).outcome, Outcome::Done);
    ASSERT_EQ(keychain->add(service, otherAccount, QByteArrayLiteral("b")).outcome, Outcome::Done);
    ASSERT_EQ(keychain->add(otherService, account, QByteArrayLiteral("c")).outcome, Outcome::Done);

    EXPECT_EQ(keychain->copyMatching(service, account).data, QByteArrayLiteral("a"));
    EXPECT_EQ(keychain->copyMatching(service, otherAccount).data, QByteArrayLiteral("b"));
    EXPECT_EQ(keychain->copyMatching(otherService, account).data, QByteArrayLiteral("c"));
    EXPECT_EQ(keychain->copyMatching(otherService, otherAccount).outcome, Outcome::NotFound);

    ASSERT_EQ(keychain->deleteItem(service, account).outcome, Outcome::Done);
    EXPECT_EQ(keychain->copyMatching(service, account).outcome, Outcome::NotFound);
    EXPECT_EQ(keychain->copyMatching(service, otherAccount).data, QByteArrayLiteral("b"));
    EXPECT_EQ(keychain->copyMatching(otherService, account).data, QByteArrayLiteral("c"));
}

INSTANTIATE_TEST_SUITE_P(Backends, KeychainContract,
    ::testing::Values(Backend {"Fake", [] { return std::make_unique<FakeKeychain>(); }},
        Backend {"SecretService", [] { return std::make_unique<SecretServiceKeychain>(); }}),
    test::backendName);

} // namespace
} // namespace korvalt::platform
