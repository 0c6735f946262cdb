// One behaviour contract for every Keychain backend, so that the fake the subsystem tests use
// answers exactly as the user's real keyring does.

#include "app/core/AppInfo.h"
#include "platform/Keychain.h"
#include "platform/fake/FakeKeychain.h"
#include "platform/linux/SecretServiceKeychain.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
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

// The checks below run in a child process whose environment points at a bus that offers no
// Secret Service (or at no bus at all); the parent only judges the child's outcome.
constexpr char childMarker[] = "KORVALT_KEYCHAIN_UNREACHABLE_CHILD";

TEST(SecretServiceKeychainUnreachable, EveryOperationAnswersNotAvailable)
{
    if (!qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "runs only inside the child process of the tests below";
    SecretServiceKeychain keychain;
    const QString service = appIdentifier() + QStringLiteral(".test.unreachable");
    const Keychain::CopyResult copied = keychain.copyMatching(service, QStringLiteral("encryption-key"));
    EXPECT_EQ(copied.status, notAvailable);
    EXPECT_FALSE(copied.data);
    EXPECT_EQ(keychain.add(service, QStringLiteral("encryption-key"), QByteArrayLiteral("key")), notAvailable);
    EXPECT_EQ(keychain.deleteItem(service, QStringLiteral("encryption-key")), notAvailable);
}

class SecretServiceKeychainWithoutService : public ::testing::Test {
protected:
    // Runs the check above in a child whose session bus is the given address.
    static void expectChildPasses(const QString &busAddress)
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childMarker), QStringLiteral("1"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=SecretServiceKeychainUnreachable.*")});
        ASSERT_TRUE(child.waitForFinished(60000)) << "child did not finish";
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.constData();
        EXPECT_EQ(child.exitCode(), 0) << output.constData();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
    }
};

TEST_F(SecretServiceKeychainWithoutService, NoSessionBusAnswersNotAvailable)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    expectChildPasses(QStringLiteral("unix:path=") + scratch.filePath(QStringLiteral("no-bus-here")));
}

TEST_F(SecretServiceKeychainWithoutService, BusWithoutSecretServiceAnswersNotAvailable)
{
    // A private bus that can activate nothing, so no keyring daemon can appear on it.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString config = scratch.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir="
        + QFile::encodeName(scratch.path())
        + "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
          "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
          "</policy></busconfig>\n");
    file.close();

    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus.waitForStarted(10000));
    QByteArray address;
    while (!address.contains('\n') && bus.waitForReadyRead(30000))
        address += bus.readAllStandardOutput();
    ASSERT_TRUE(address.contains('\n')) << "the private bus printed no address";

    expectChildPasses(QString::fromUtf8(address.trimmed()));

    bus.terminate();
    bus.waitForFinished(10000);
}

} // namespace
} // namespace korvalt::platform
