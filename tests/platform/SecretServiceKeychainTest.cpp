// The Secret Service backend where the shared session cannot show it: no keyring at all, a
// locked keyring, a keyring that prompts or never answers.

// GLib's headers come first: Qt's keyword macros would clash with their member names.
#include <gio/gio.h>

#include "core/AppInfo.h"
#include "history/GuardedKeychain.h"
#include "platform/linux/SecretServiceKeychain.h"
#include "support/EventLoop.h"
#include "support/PrivateBus.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace korvalt::platform {
namespace {

using test::PrivateBus;

using Outcome = KeychainOutcome;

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

void expectEveryOperationNotAvailable()
{
    SecretServiceKeychain keychain;
    const QString service = appIdentifier() + QStringLiteral(".test.unreachable");
    const Keychain::CopyResult copied = keychain.copyMatching(service, QStringLiteral("encryption-key"));
    EXPECT_EQ(copied.outcome, Outcome::Unavailable);
    EXPECT_FALSE(copied.data);
    EXPECT_EQ(keychain.add(service, QStringLiteral("encryption-key"), QByteArrayLiteral("key")).outcome,
        Outcome::Unavailable);
    EXPECT_EQ(keychain.deleteItem(service, QStringLiteral("encryption-key")).outcome, Outcome::Unavailable);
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
        [&] { return keychain.copyMatching(service, account).outcome == Outcome::NotFound; }, 60000))
        << "the private keyring daemon did not appear";
    ASSERT_EQ(keychain.add(service, account, QByteArrayLiteral("stored while unlocked")).outcome, Outcome::Done);
    ASSERT_TRUE(lockDefaultCollection());

    const Keychain::CopyResult copied = keychain.copyMatching(service, account);
    EXPECT_EQ(copied.outcome, Outcome::Locked);
    EXPECT_FALSE(copied.data);
    EXPECT_EQ(keychain.deleteItem(service, account).outcome, Outcome::Locked);
    EXPECT_EQ(keychain.add(service, account, QByteArrayLiteral("x")).outcome, Outcome::Locked);
    EXPECT_EQ(keychain.add(service, QStringLiteral("other-account"), QByteArrayLiteral("x")).outcome, Outcome::Locked);
    // Nothing missing was invented: a lookup that matches nothing still says so.
    EXPECT_EQ(keychain.copyMatching(service, QStringLiteral("never-stored")).outcome, Outcome::NotFound);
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

// A scripted Secret Service on the private bus, served from a thread of its own: one item
// whose deletion asks for a confirmation prompt.
enum class Script {
    promptConfirmed,
    promptDismissed,
    promptUnanswered,
    searchUnanswered,
};

constexpr char itemPath[] = "/org/freedesktop/secrets/collection/scripted/1";
constexpr char promptPath[] = "/org/freedesktop/secrets/prompt/1";

constexpr char scriptedInterfaces[] = R"(<node>
  <interface name="org.freedesktop.Secret.Service">
    <method name="OpenSession"><arg type="s" direction="in"/><arg type="v" direction="in"/>
      <arg type="v" direction="out"/><arg type="o" direction="out"/></method>
    <method name="SearchItems"><arg type="a{ss}" direction="in"/>
      <arg type="ao" direction="out"/><arg type="ao" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.Secret.Item">
    <method name="Delete"><arg type="o" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.Secret.Prompt">
    <method name="Prompt"><arg type="s" direction="in"/></method>
    <method name="Dismiss"/>
    <signal name="Completed"><arg type="b"/><arg type="v"/></signal>
  </interface>
</node>)";

class ScriptedSecretService {
public:
    ScriptedSecretService(const QString &busAddress, Script script)
        : m_address(busAddress.toStdString())
        , m_script(script)
        , m_context(g_main_context_new())
        , m_loop(g_main_loop_new(m_context, FALSE))
    {
        std::promise<bool> ready;
        std::future<bool> started = ready.get_future();
        m_thread = std::thread([this, &ready] { serve(ready); });
        m_ready = started.get();
    }
    ~ScriptedSecretService()
    {
        g_main_context_invoke(
            m_context, [](gpointer loop) { return g_main_loop_quit(static_cast<GMainLoop *>(loop)), G_SOURCE_REMOVE; },
            m_loop);
        m_thread.join();
        g_main_loop_unref(m_loop);
        g_main_context_unref(m_context);
    }

    bool ready() const { return m_ready; }
    bool promptDismissedByClient() const { return m_dismissCalls > 0; }
    int searches() const { return m_searchCalls; }

private:
    void serve(std::promise<bool> &ready)
    {
        g_main_context_push_thread_default(m_context);
        GDBusConnection *bus = g_dbus_connection_new_for_address_sync(m_address.c_str(),
            GDBusConnectionFlags(
                G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GDBusNodeInfo *node = g_dbus_node_info_new_for_xml(scriptedInterfaces, nullptr);
        bool registered = bus && node;
        if (registered) {
            static const GDBusInterfaceVTable table = {&ScriptedSecretService::handle, nullptr, nullptr, {}};
            const std::pair<const char *, int> objects[]
                = {{"/org/freedesktop/secrets", 0}, {itemPath, 1}, {promptPath, 2}};
            for (const auto &[path, interface] : objects)
                registered = registered
                    && g_dbus_connection_register_object(
                        bus, path, node->interfaces[interface], &table, this, nullptr, nullptr);
            GVariant *owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 4u),
                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
            registered = registered && owned;
            if (owned)
                g_variant_unref(owned);
        }
        ready.set_value(registered);
        if (registered)
            g_main_loop_run(m_loop);
        for (GDBusMethodInvocation *held : m_unanswered)
            g_object_unref(held);
        if (node)
            g_dbus_node_info_unref(node);
        if (bus) {
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        g_main_context_pop_thread_default(m_context);
    }

    static void handle(GDBusConnection *bus, const gchar *, const gchar *, const gchar *, const gchar *method,
        GVariant *parameters, GDBusMethodInvocation *invocation, gpointer data)
    {
        static_cast<ScriptedSecretService *>(data)->answer(bus, method, parameters, invocation);
    }

    void answer(
        GDBusConnection *bus, const std::string &method, GVariant *parameters, GDBusMethodInvocation *invocation)
    {
        if (method == "OpenSession") {
            const char *algorithm = nullptr;
            g_variant_get(parameters, "(&sv)", &algorithm, nullptr);
            if (std::string(algorithm) != "plain")
                return g_dbus_method_invocation_return_dbus_error(
                    invocation, "org.freedesktop.DBus.Error.NotSupported", "only plain sessions here");
            return g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(vo)", g_variant_new_string(""), "/org/freedesktop/secrets/session/1"));
        }
        if (method == "SearchItems")
            ++m_searchCalls;
        if (method == "SearchItems" && m_script == Script::searchUnanswered) {
            m_unanswered.push_back(G_DBUS_METHOD_INVOCATION(g_object_ref(invocation)));
            return;
        }
        if (method == "SearchItems") {
            const char *unlocked[] = {itemPath, nullptr};
            return g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(^ao^ao)", unlocked, std::array<const char *, 1> {nullptr}.data()));
        }
        if (method == "Delete")
            return g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", promptPath));
        if (method == "Dismiss") {
            ++m_dismissCalls;
            return g_dbus_method_invocation_return_value(invocation, nullptr);
        }
        // Prompt: answered at once, then completed as the script says.
        g_dbus_method_invocation_return_value(invocation, nullptr);
        if (m_script == Script::promptUnanswered)
            return;
        const gboolean dismissed = m_script == Script::promptDismissed;
        g_dbus_connection_emit_signal(bus, nullptr, promptPath, "org.freedesktop.Secret.Prompt", "Completed",
            g_variant_new("(bv)", dismissed, g_variant_new_string("")), nullptr);
    }

    const std::string m_address;
    const Script m_script;
    GMainContext *m_context;
    GMainLoop *m_loop;
    std::thread m_thread;
    bool m_ready = false;
    std::atomic<int> m_dismissCalls = 0;
    std::atomic<int> m_searchCalls = 0;
    std::vector<GDBusMethodInvocation *> m_unanswered;
};

struct ScriptedCase {
    const char *name;
    Script script;
    Outcome outcome;
};

constexpr ScriptedCase scriptedCases[] = {
    {"promptConfirmed", Script::promptConfirmed, Outcome::Done},
    {"promptDismissed", Script::promptDismissed, Outcome::Cancelled},
    {"promptUnanswered", Script::promptUnanswered, Outcome::Cancelled},
    {"searchUnanswered", Script::searchUnanswered, Outcome::NoAnswer},
};

class ScriptedSecretServiceKeychain : public SecretServiceKeychainIsolated,
                                      public ::testing::WithParamInterface<ScriptedCase> { };

TEST_P(ScriptedSecretServiceKeychain, DeleteAnswersWhatTheKeyringDidAndNeverHangs)
{
    if (inChild()) {
        // Short limits: an unanswered call or prompt must come back, not block the caller.
        SecretServiceKeychain keychain(std::chrono::milliseconds(500), std::chrono::milliseconds(500));
        const KeychainResult deleted = keychain.deleteItem(QStringLiteral("service"), QStringLiteral("account"));
        EXPECT_EQ(deleted.outcome, GetParam().outcome);
        EXPECT_EQ(deleted.error.isEmpty(), GetParam().outcome == Outcome::Done) << qPrintable(deleted.error);
        return;
    }
    ASSERT_NO_FATAL_FAILURE(startPrivateBus());
    ScriptedSecretService service(bus->address, GetParam().script);
    ASSERT_TRUE(service.ready()) << "the scripted Secret Service did not start";
    expectChildPasses(withBus(bus->address));
    EXPECT_EQ(service.promptDismissedByClient(), GetParam().script == Script::promptUnanswered);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptedSecretServiceKeychain, ::testing::ValuesIn(scriptedCases),
    [](const auto &info) { return std::string(info.param.name); });

// A keyring that stops answering costs the caller one time-out: after it, the guard answers at
// once and the keyring sees no further lookup until the guard's own probe.
TEST_F(SecretServiceKeychainIsolated, AKeyringThatTimedOutIsNotAskedAgain)
{
    if (inChild()) {
        SecretServiceKeychain keychain(std::chrono::milliseconds(500));
        GuardedKeychain guarded(keychain);
        for (int lookup = 0; lookup < 3; ++lookup)
            EXPECT_EQ(
                guarded.copyMatching(QStringLiteral("service"), QStringLiteral("account")).outcome, Outcome::NoAnswer);
        EXPECT_FALSE(guarded.answering());
        return;
    }
    ASSERT_NO_FATAL_FAILURE(startPrivateBus());
    ScriptedSecretService service(bus->address, Script::searchUnanswered);
    ASSERT_TRUE(service.ready()) << "the scripted Secret Service did not start";
    expectChildPasses(withBus(bus->address));
    EXPECT_EQ(service.searches(), 1);
}

} // namespace
} // namespace korvalt::platform
