// One behaviour contract for the claim of the one copy per session: the fake, the session bus and
// the runtime folder's lock. Each copy made on one rig stands for one start of the program.

#include "platform/fake/FakeSingleInstance.h"
#include "platform/linux/SessionInstance.h"

#include "ContractBackend.h"
#include "support/EventLoop.h"
#include "support/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace korvalt::platform {
namespace {

using Claim = SingleInstance::Claim;

const QString applicationName = QStringLiteral("org.korvalt.Korvalt.ContractTest");

class SessionRig {
public:
    virtual ~SessionRig() = default;
    // Another start of the program on the same session.
    virtual std::unique_ptr<SingleInstance> makeCopy() = 0;
};

class FakeSessionRig final : public SessionRig {
public:
    std::unique_ptr<SingleInstance> makeCopy() override { return std::make_unique<FakeSingleInstance>(m_session); }

private:
    std::shared_ptr<FakeSingleInstance::Session> m_session = std::make_shared<FakeSingleInstance::Session>();
};

// Each copy has a connection of its own to a private bus, as each process would.
class SessionBusRig final : public SessionRig {
public:
    SessionBusRig() { EXPECT_FALSE(m_bus.address.isEmpty()) << "the private bus did not start"; }
    ~SessionBusRig() override
    {
        for (const QString &connection : std::as_const(m_connections))
            QDBusConnection::disconnectFromBus(connection);
    }
    std::unique_ptr<SingleInstance> makeCopy() override
    {
        const QString connection = QStringLiteral("copy-%1").arg(m_connections.size());
        m_connections.append(connection);
        const QDBusConnection bus = QDBusConnection::connectToBus(m_bus.address, connection);
        EXPECT_TRUE(bus.isConnected());
        return std::make_unique<SessionBusInstance>(bus, applicationName);
    }
    QString address() const { return m_bus.address; }

private:
    QTemporaryDir m_scratch;
    test::PrivateBus m_bus {m_scratch};
    QStringList m_connections;
};

class RuntimeFolderRig final : public SessionRig {
public:
    std::unique_ptr<SingleInstance> makeCopy() override
    {
        return std::make_unique<RuntimeFolderInstance>(m_folder.path(), applicationName);
    }

private:
    QTemporaryDir m_folder; // made for its owner alone, as a runtime folder is
};

class SingleInstanceContract : public ::testing::TestWithParam<test::ContractBackend<SessionRig>> {
protected:
    void SetUp() override { rig = GetParam().make(); }

    std::unique_ptr<SessionRig> rig;
};

TEST_P(SingleInstanceContract, TheFirstStartHoldsTheSessionAndEachLaterStartHandsOverToIt)
{
    int handOvers = 0;
    const std::unique_ptr<SingleInstance> first = rig->makeCopy();
    ASSERT_EQ(first->claim([&] { ++handOvers; }), Claim::held);

    for (int start = 1; start <= 2; ++start) {
        bool laterWasAsked = false;
        const std::unique_ptr<SingleInstance> later = rig->makeCopy();
        EXPECT_EQ(later->claim([&] { laterWasAsked = true; }), Claim::handedOver);
        EXPECT_TRUE(test::processEventsUntil([&] { return handOvers == start; }, 10000)) << "start " << start;
        EXPECT_FALSE(laterWasAsked);
    }
    test::drainMainQueue();
    EXPECT_EQ(handOvers, 2);
}

TEST_P(SingleInstanceContract, OnceTheHolderIsGoneTheNextStartHoldsTheSession)
{
    std::unique_ptr<SingleInstance> first = rig->makeCopy();
    ASSERT_EQ(first->claim([] {}), Claim::held);
    first.reset();

    int handOvers = 0;
    const std::unique_ptr<SingleInstance> next = rig->makeCopy();
    EXPECT_EQ(next->claim([&] { ++handOvers; }), Claim::held);
    const std::unique_ptr<SingleInstance> later = rig->makeCopy();
    EXPECT_EQ(later->claim([] {}), Claim::handedOver);
    EXPECT_TRUE(test::processEventsUntil([&] { return handOvers == 1; }, 10000));
}

INSTANTIATE_TEST_SUITE_P(SingleInstance, SingleInstanceContract,
    ::testing::Values(test::ContractBackend<SessionRig> {"Fake", [] { return std::make_unique<FakeSessionRig>(); }},
        test::ContractBackend<SessionRig> {"SessionBus", [] { return std::make_unique<SessionBusRig>(); }},
        test::ContractBackend<SessionRig> {"RuntimeFolder", [] { return std::make_unique<RuntimeFolderRig>(); }}),
    test::backendName);

// Set in the child process of the test below: the bus whose session it holds until it is killed.
constexpr char holderBus[] = "KORVALT_INSTANCE_HOLDER_BUS";

TEST(SessionBusInstanceTest, AHolderKilledWithoutAWordLeavesTheSessionToTheNextStart)
{
    if (qEnvironmentVariableIsSet(holderBus)) {
        const QDBusConnection bus
            = QDBusConnection::connectToBus(qEnvironmentVariable(holderBus), QStringLiteral("holder"));
        SessionBusInstance holder(bus, applicationName);
        ASSERT_EQ(holder.claim([] {}), Claim::held);
        std::puts("holding");
        std::fflush(stdout);
        test::processEventsUntil([] { return false; }, 120000);
        return;
    }
    SessionBusRig rig;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(holderBus), rig.address());
    QProcess holder;
    holder.setProcessEnvironment(environment);
    holder.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral(
            "--gtest_filter=SessionBusInstanceTest.AHolderKilledWithoutAWordLeavesTheSessionToTheNextStart")});
    QByteArray said;
    ASSERT_TRUE(test::processEventsUntil([&] {
        said += holder.readAllStandardOutput();
        return said.contains("holding\n") || holder.state() == QProcess::NotRunning;
    })) << said.constData();
    ASSERT_TRUE(said.contains("holding\n")) << said.constData();
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished());

    // However soon the bus notices the end, the next start ends up holding the session.
    const std::unique_ptr<SingleInstance> next = rig.makeCopy();
    EXPECT_EQ(next->claim([] {}), Claim::held);
}

// Where the runtime folder cannot be trusted to be the user's own, nothing is claimed.
TEST(RuntimeFolderInstanceTest, WithoutAFolderOfTheUsersAloneTheSessionCannotTell)
{
    EXPECT_EQ(RuntimeFolderInstance(QString(), applicationName).claim([] {}), Claim::unavailable);

    const QTemporaryDir shared;
    ASSERT_TRUE(QFile::setPermissions(shared.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::WriteOther
            | QFile::ExeOther));
    EXPECT_EQ(RuntimeFolderInstance(shared.path(), applicationName).claim([] {}), Claim::unavailable);
}

} // namespace
} // namespace korvalt::platform
