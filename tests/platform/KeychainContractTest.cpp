// One behaviour contract for every Keychain backend, so that the fake the subsystem tests use
// answers exactly as the user's real keyring does.

// GLib's headers come first: Qt's keyword macros would clash with their member names.
#include <gio/gio.h>

#include "app/core/AppInfo.h"
#include "platform/Keychain.h"
#include "platform/fake/FakeKeychain.h"
#include "platform/linux/SecretServiceKeychain.h"
#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QDir>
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

// The tests below run their checks again in a child process whose session bus is a private one
// (or none), so that locking a keyring or missing one never disturbs the other tests: the
// parent sets the scene and judges the child's outcome; the child checks.
constexpr char childMarker[] = "KORVALT_KEYCHAIN_CHILD";

bool inChild()
{
    return qEnvironmentVariableIsSet(childMarker);
}

// Runs the current test again in a child process with the given environment.
void expectChildPasses(QProcessEnvironment environment)
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QString::fromLatin1(test->test_suite_name()) + u'.' + QString::fromLatin1(test->name());
    QProcess child;
    environment.insert(QString::fromLatin1(childMarker), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    ASSERT_TRUE(child.waitForFinished(120000)) << "child did not finish";
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.constData();
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

QProcessEnvironment withBus(const QString &address)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    return environment;
}

// A session bus of the test's own that can activate nothing.
class PrivateBus {
public:
    explicit PrivateBus(const QTemporaryDir &scratch)
    {
        const QString config = scratch.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                   " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir="
            + QFile::encodeName(scratch.path())
            + "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
              "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
              "</policy></busconfig>\n");
        file.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1")});
        QByteArray printed;
        while (!printed.contains('\n') && m_daemon.waitForReadyRead(30000))
            printed += m_daemon.readAllStandardOutput();
        if (printed.contains('\n'))
            address = QString::fromUtf8(printed.trimmed());
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(10000);
    }

    QString address; // empty when the bus did not start

private:
    QProcess m_daemon;
};

void expectEveryOperationNotAvailable()
{
    SecretServiceKeychain keychain;
    const QString service = appIdentifier() + QStringLiteral(".test.unreachable");
    const Keychain::CopyResult copied = keychain.copyMatching(service, QStringLiteral("encryption-key"));
    EXPECT_EQ(copied.status, notAvailable);
    EXPECT_FALSE(copied.data);
    EXPECT_EQ(keychain.add(service, QStringLiteral("encryption-key"), QByteArrayLiteral("key")), notAvailable);
    EXPECT_EQ(keychain.deleteItem(service, QStringLiteral("encryption-key")), notAvailable);
}

class SecretServiceKeychainIsolated : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scratch.isValid()); }

    void startPrivateBus()
    {
        bus = std::make_unique<PrivateBus>(scratch);
        ASSERT_FALSE(bus->address.isEmpty()) << "the private bus did not start";
    }

    QTemporaryDir scratch;
    std::unique_ptr<PrivateBus> bus;
};

TEST_F(SecretServiceKeychainIsolated, NoSessionBusAnswersNotAvailable)
{
    if (inChild())
        return expectEveryOperationNotAvailable();
    expectChildPasses(withBus(QStringLiteral("unix:path=") + scratch.filePath(QStringLiteral("no-bus-here"))));
}

TEST_F(SecretServiceKeychainIsolated, BusWithoutSecretServiceAnswersNotAvailable)
{
    if (inChild())
        return expectEveryOperationNotAvailable();
    ASSERT_NO_FATAL_FAILURE(startPrivateBus());
    expectChildPasses(withBus(bus->address));
}

// Locks the default collection through the Secret Service itself, as a screen lock would.
bool lockDefaultCollection()
{
    GError *error = nullptr;
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    GVariant *alias = g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.freedesktop.Secret.Service", "ReadAlias", g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"),
        G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    GVariant *locked = nullptr;
    if (alias) {
        const char *collection = nullptr;
        g_variant_get(alias, "(&o)", &collection);
        const char *objects[] = {collection, nullptr};
        locked = g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
            "org.freedesktop.Secret.Service", "Lock", g_variant_new("(^ao)", objects), G_VARIANT_TYPE("(aoo)"),
            G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
        g_variant_unref(alias);
    }
    const bool done = locked != nullptr;
    if (locked)
        g_variant_unref(locked);
    g_clear_error(&error);
    g_object_unref(bus);
    return done;
}

void expectLockedKeyringAnswersInteractionNotAllowed()
{
    SecretServiceKeychain keychain;
    const QString service = appIdentifier() + QStringLiteral(".test.locked");
    const QString account = QStringLiteral("encryption-key");
    ASSERT_TRUE(korvalt::test::processEventsUntil(
        [&] { return keychain.copyMatching(service, account).status == itemNotFound; }, 60000))
        << "the private keyring daemon did not appear";
    ASSERT_EQ(keychain.add(service, account, QByteArrayLiteral("stored while unlocked")), success);
    ASSERT_TRUE(lockDefaultCollection());

    const Keychain::CopyResult copied = keychain.copyMatching(service, account);
    EXPECT_EQ(copied.status, interactionNotAllowed);
    EXPECT_FALSE(copied.data);
    EXPECT_EQ(keychain.deleteItem(service, account), interactionNotAllowed);
    EXPECT_EQ(keychain.add(service, account, QByteArrayLiteral("x")), interactionNotAllowed);
    EXPECT_EQ(keychain.add(service, QStringLiteral("other-account"), QByteArrayLiteral("x")), interactionNotAllowed);
    // Nothing missing was invented: a lookup that matches nothing still says so.
    EXPECT_EQ(keychain.copyMatching(service, QStringLiteral("never-stored")).status, itemNotFound);
}

TEST_F(SecretServiceKeychainIsolated, LockedKeyringAnswersInteractionNotAllowed)
{
    if (inChild())
        return expectLockedKeyringAnswersInteractionNotAllowed();
    // A keyring daemon of the test's own on the private bus, unlocked with a password at start.
    ASSERT_NO_FATAL_FAILURE(startPrivateBus());
    ASSERT_TRUE(QDir(scratch.path()).mkpath(QStringLiteral("home/.local/share")));
    ASSERT_TRUE(QDir(scratch.path()).mkpath(QStringLiteral("run")));
    QFile::setPermissions(
        scratch.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment environment = withBus(bus->address);
    environment.insert(QStringLiteral("HOME"), scratch.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("home/.local/share")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch.filePath(QStringLiteral("run")));
    QProcess keyring;
    keyring.setProcessEnvironment(environment);
    keyring.start(QStringLiteral("gnome-keyring-daemon"),
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    ASSERT_TRUE(keyring.waitForStarted(10000));
    keyring.write("korvalt");
    ASSERT_TRUE(keyring.waitForBytesWritten(10000));
    keyring.closeWriteChannel();

    expectChildPasses(environment);

    keyring.terminate();
    keyring.waitForFinished(10000);
}

} // namespace
} // namespace korvalt::platform
