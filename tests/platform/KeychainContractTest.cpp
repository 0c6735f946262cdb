// One behaviour contract for every Keychain backend, so that the fake the subsystem tests use
// answers exactly as the user's real keyring does.

#include "core/AppInfo.h"
#include "platform/Keychain.h"
#include "platform/fake/FakeKeychain.h"
#include "platform/linux/SecretServiceKeychain.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace korvalt::platform {
namespace {

using namespace KeychainStatus;

struct Backend {
    const char *name;
    std::function<std::unique_ptr<Keychain>()> make;
};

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
    EXPECT_EQ(copied.status, itemNotFound);
    EXPECT_FALSE(copied.data);
    EXPECT_EQ(keychain->deleteItem(service, account), itemNotFound);
}

TEST_P(KeychainContract, AddCopyDeleteCycle)
{
    const QByteArray first = QByteArrayLiteral("first secret");
    const QByteArray second = QByteArrayLiteral("second secret");

    ASSERT_EQ(keychain->add(service, account, first), success);
    const Keychain::CopyResult copied = keychain->copyMatching(service, account);
    EXPECT_EQ(copied.status, success);
    EXPECT_EQ(copied.data, first);

    EXPECT_EQ(keychain->deleteItem(service, account), success);
    EXPECT_EQ(keychain->copyMatching(service, account).status, itemNotFound);
    EXPECT_EQ(keychain->deleteItem(service, account), itemNotFound);

    ASSERT_EQ(keychain->add(service, account, second), success);
    EXPECT_EQ(keychain->copyMatching(service, account).data, second);
}

TEST_P(KeychainContract, AddOverExistingItemIsDuplicateAndKeepsTheStoredBytes)
{
    ASSERT_EQ(keychain->add(service, account, QByteArrayLiteral("kept")), success);
    EXPECT_EQ(keychain->add(service, account, QByteArrayLiteral("refused")), duplicateItem);
    EXPECT_EQ(keychain->copyMatching(service, account).data, QByteArrayLiteral("kept"));

    // One delete removes the (single) item entirely.
    EXPECT_EQ(keychain->deleteItem(service, account), success);
    EXPECT_EQ(keychain->copyMatching(service, account).status, itemNotFound);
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
        ASSERT_EQ(keychain->add(service, account, payload), success);
        const Keychain::CopyResult copied = keychain->copyMatching(service, account);
        EXPECT_EQ(copied.status, success);
        ASSERT_TRUE(copied.data);
        EXPECT_EQ(copied.data->size(), payload.size());
        EXPECT_EQ(*copied.data, payload);
        ASSERT_EQ(keychain->deleteItem(service, account), success);
    }
}

TEST_P(KeychainContract, ServicesAndAccountsAreIndependent)
{
    ASSERT_EQ(keychain->add(service, account, QByteArrayLiteral("a")), success);
    ASSERT_EQ(keychain->add(service, otherAccount, QByteArrayLiteral("b")), success);
    ASSERT_EQ(keychain->add(otherService, account, QByteArrayLiteral("c")), success);

    EXPECT_EQ(keychain->copyMatching(service, account).data, QByteArrayLiteral("a"));
    EXPECT_EQ(keychain->copyMatching(service, otherAccount).data, QByteArrayLiteral("b"));
    EXPECT_EQ(keychain->copyMatching(otherService, account).data, QByteArrayLiteral("c"));
    EXPECT_EQ(keychain->copyMatching(otherService, otherAccount).status, itemNotFound);

    ASSERT_EQ(keychain->deleteItem(service, account), success);
    EXPECT_EQ(keychain->copyMatching(service, account).status, itemNotFound);
    EXPECT_EQ(keychain->copyMatching(service, otherAccount).data, QByteArrayLiteral("b"));
    EXPECT_EQ(keychain->copyMatching(otherService, account).data, QByteArrayLiteral("c"));
}

INSTANTIATE_TEST_SUITE_P(Backends, KeychainContract,
    ::testing::Values(Backend {"Fake", [] { return std::make_unique<FakeKeychain>(); }},
        Backend {"SecretService", [] { return std::make_unique<SecretServiceKeychain>(); }}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace korvalt::platform
