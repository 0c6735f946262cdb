// GLib's headers come first: Qt's keyword macros would clash with their member names.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <gio/gio.h>
#include <libsecret/secret.h>

#include "platform/linux/SecretServiceKeychain.h"

#include <QLoggingCategory>

#include <string>
#include <vector>

namespace korvalt::platform {

namespace {

Q_LOGGING_CATEGORY(lcKeychain, KORVALT_APP_ID ".Keychain")

using Outcome = KeychainOutcome;

const KeychainResult done {Outcome::Done, {}};

constexpr char busName[] = "org.freedesktop.secrets";
constexpr char servicePath[] = "/org/freedesktop/secrets";
constexpr char serviceInterface[] = "org.freedesktop.Secret.Service";
constexpr char collectionInterface[] = "org.freedesktop.Secret.Collection";
constexpr char itemInterface[] = "org.freedesktop.Secret.Item";
constexpr char promptInterface[] = "org.freedesktop.Secret.Prompt";
constexpr char noObject[] = "/";

class Error {
public:
    Error() = default;
    Error(const Error &) = delete;
    Error &operator=(const Error &) = delete;
    ~Error() { g_clear_error(&m_error); }

    GError **out()
    {
        g_clear_error(&m_error);
        return &m_error;
    }
    const GError *get() const { return m_error; }

private:
    GError *m_error = nullptr;
};

struct VariantUnref {
    void operator()(GVariant *variant) const { g_variant_unref(variant); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

Outcome remoteErrorOutcome(const GError *error)
{
    gchar *name = g_dbus_error_get_remote_error(error);
    const std::string remote = name ? name : "";
    g_free(name);
    if (remote == "org.freedesktop.Secret.Error.IsLocked")
        return Outcome::Locked;
    if (remote == "org.freedesktop.Secret.Error.NoSuchObject")
        return Outcome::NotFound;
    if (remote == "org.freedesktop.DBus.Error.ServiceUnknown" || remote == "org.freedesktop.DBus.Error.NameHasNoOwner")
        return Outcome::Unavailable;
    return Outcome::NoAnswer;
}

Outcome outcomeFor(const GError *error)
{
    if (error->domain == SECRET_ERROR) {
        switch (error->code) {
        case SECRET_ERROR_IS_LOCKED:
            return Outcome::Locked;
        case SECRET_ERROR_NO_SUCH_OBJECT:
            return Outcome::NotFound;
        default:
            return Outcome::Failed;
        }
    }
    if (g_dbus_error_is_remote_error(error))
        return remoteErrorOutcome(error);
    if (error->domain == G_DBUS_ERROR
        && (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN || error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER))
        return Outcome::Unavailable;
    if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR)
        return Outcome::NoAnswer;
    return Outcome::Failed;
}

GVariant *attributesFor(const QString &service, const QString &account)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&builder, "{ss}", "service", qUtf8Printable(service));
    g_variant_builder_add(&builder, "{ss}", "account", qUtf8Printable(account));
    return g_variant_builder_end(&builder);
}

QString lockedItem()
{
    return QStringLiteral("the item is in a locked keyring");
}

bool isObject(const char *path)
{
    return path && std::string(path) != noObject;
}

} // namespace

// One Secret Service session on the session bus, opened on first use and dropped after a
// failure that may mean the keyring daemon went away, so that the next call starts afresh.
class SecretServiceKeychain::Connection {
public:
    Connection(std::chrono::milliseconds callLimit, std::chrono::milliseconds promptLimit)
        : m_callLimit(int(callLimit.count()))
        , m_promptLimit(guint(promptLimit.count()))
    {
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection() { reset(); }

    struct Matches {
        KeychainResult result = done;
        std::vector<std::string> unlocked;
        bool anyLocked = false;
    };

    KeychainResult open();
    Matches search(const QString &service, const QString &account);
    CopyResult secretOf(const std::string &item);
    KeychainResult create(const QString &service, const QString &account, const QByteArray &data);
    KeychainResult remove(const std::string &item);

private:
    Variant call(const char *path, const char *interface, const char *method, GVariant *arguments,
        const char *replyType, Error &error);
    KeychainResult failure(const char *what, const Error &error);
    KeychainResult defaultCollection(std::string &path);
    KeychainResult perform(const char *prompt);
    void reset();

    const int m_callLimit;
    const guint m_promptLimit;
    GDBusConnection *m_bus = nullptr;
    SecretService *m_service = nullptr;
};

void SecretServiceKeychain::Connection::reset()
{
    g_clear_object(&m_service);
    g_clear_object(&m_bus);
}

KeychainResult SecretServiceKeychain::Connection::failure(const char *what, const Error &error)
{
    KeychainResult result {outcomeFor(error.get()),
        QStringLiteral("%1 failed: %2").arg(QLatin1String(what), QString::fromUtf8(error.get()->message))};
    qCWarning(lcKeychain, "%s", qUtf8Printable(result.error));
    if (result.outcome == Outcome::Unavailable || result.outcome == Outcome::NoAnswer
        || result.outcome == Outcome::Failed)
        reset();
    return result;
}

Variant SecretServiceKeychain::Connection::call(const char *path, const char *interface, const char *method,
    GVariant *arguments, const char *replyType, Error &error)
{
    return Variant(g_dbus_connection_call_sync(m_bus, busName, path, interface, method, arguments,
        replyType ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NONE, m_callLimit, nullptr, error.out()));
}

KeychainResult SecretServiceKeychain::Connection::open()
{
    if (m_service)
        return done;
    reset();
    Error error;
    m_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out());
    if (!m_bus) {
        KeychainResult result {Outcome::Unavailable,
            QStringLiteral("connecting to the session bus failed: %1").arg(QString::fromUtf8(error.get()->message))};
        qCWarning(lcKeychain, "%s", qUtf8Printable(result.error));
        return result;
    }
    // A bounded first call: it finds a missing keyring quickly and starts an activatable one.
    if (!call(servicePath, "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr, error))
        return failure("reaching the Secret Service", error);
    m_service
        = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, error.out());
    if (!m_service)
        return failure("opening a Secret Service session", error);
    g_dbus_proxy_set_default_timeout(G_DBUS_PROXY(m_service), m_callLimit);
    return done;
}

SecretServiceKeychain::Connection::Matches SecretServiceKeychain::Connection::search(
    const QString &service, const QString &account)
{
    Error error;
    const Variant reply = call(servicePath, serviceInterface, "SearchItems",
        g_variant_new("(@a{ss})", attributesFor(service, account)), "(aoao)", error);
    if (!reply)
        return {failure("searching the keyring", error), {}, false};
    Matches matches;
    GVariantIter *unlocked = nullptr;
    GVariantIter *locked = nullptr;
    g_variant_get(reply.get(), "(aoao)", &unlocked, &locked);
    const char *path = nullptr;
    while (g_variant_iter_next(unlocked, "&o", &path))
        matches.unlocked.emplace_back(path);
    matches.anyLocked = g_variant_iter_n_children(locked) > 0;
    g_variant_iter_free(unlocked);
    g_variant_iter_free(locked);
    return matches;
}

Keychain::CopyResult SecretServiceKeychain::Connection::secretOf(const std::string &item)
{
    Error error;
    const Variant reply = call(item.c_str(), itemInterface, "GetSecret",
        g_variant_new("(o)", secret_service_get_session_dbus_path(m_service)), "((oayays))", error);
    if (!reply) {
        const KeychainResult failed = failure("reading the secret", error);
        return {failed.outcome, std::nullopt, failed.error};
    }
    const Variant encoded(g_variant_get_child_value(reply.get(), 0));
    SecretValue *value = secret_service_decode_dbus_secret(m_service, encoded.get());
    if (!value) {
        const QString undecodable = QStringLiteral("the keyring answered a secret that cannot be decoded");
        qCWarning(lcKeychain, "%s", qUtf8Printable(undecodable));
        return {Outcome::Failed, std::nullopt, undecodable};
    }
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    QByteArray data(bytes, qsizetype(length));
    secret_value_unref(value);
    return {Outcome::Found, std::move(data), {}};
}

KeychainResult SecretServiceKeychain::Connection::defaultCollection(std::string &path)
{
    Error error;
    const Variant alias
        = call(servicePath, serviceInterface, "ReadAlias", g_variant_new("(s)", "default"), "(o)", error);
    if (!alias)
        return failure("finding the default keyring", error);
    const char *collection = nullptr;
    g_variant_get(alias.get(), "(&o)", &collection);
    if (!isObject(collection))
        return {Outcome::NoDefaultKeyring, QStringLiteral("the keyring has no default collection")};
    path = collection;

    const Variant locked = call(collection, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", collectionInterface, "Locked"), "(v)", error);
    if (!locked)
        return failure("reading the default keyring's lock state", error);
    const Variant value(g_variant_get_child_value(locked.get(), 0));
    const Variant flag(g_variant_get_variant(value.get()));
    if (!g_variant_is_of_type(flag.get(), G_VARIANT_TYPE_BOOLEAN) || g_variant_get_boolean(flag.get()))
        return {Outcome::Locked, QStringLiteral("the default keyring is locked")};
    return done;
}

KeychainResult SecretServiceKeychain::Connection::create(
    const QString &service, const QString &account, const QByteArray &data)
{
    std::string collection;
    if (KeychainResult found = defaultCollection(collection); found.outcome != Outcome::Done)
        return found;

    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Item.Label",
        g_variant_new_string(qUtf8Printable(service + QLatin1Char(' ') + account)));
    g_variant_builder_add(
        &properties, "{sv}", "org.freedesktop.Secret.Item.Attributes", attributesFor(service, account));
    SecretValue *value = secret_value_new(data.constData(), gssize(data.size()), "application/octet-stream");
    GVariant *secret = secret_service_encode_dbus_secret(m_service, value);
    secret_value_unref(value);

    Error error;
    const Variant reply = call(collection.c_str(), collectionInterface, "CreateItem",
        g_variant_new("(@a{sv}@(oayays)b)", g_variant_builder_end(&properties), secret, FALSE), "(oo)", error);
    if (!reply)
        return failure("storing the secret", error);
    const char *prompt = nullptr;
    g_variant_get(reply.get(), "(&o&o)", nullptr, &prompt);
    return isObject(prompt) ? perform(prompt) : done;
}

KeychainResult SecretServiceKeychain::Connection::remove(const std::string &item)
{
    Error error;
    const Variant reply = call(item.c_str(), itemInterface, "Delete", nullptr, "(o)", error);
    if (!reply)
        return failure("deleting the secret", error);
    const char *prompt = nullptr;
    g_variant_get(reply.get(), "(&o)", &prompt);
    return isObject(prompt) ? perform(prompt) : done;
}

// Shows a keyring prompt and waits, in a private main context, for its answer or the limit.
KeychainResult SecretServiceKeychain::Connection::perform(const char *prompt)
{
    struct Wait {
        bool completed = false;
        bool dismissed = false;
        bool timedOut = false;
        bool subscriptionReleased = false;
    } wait;

    // A failure below may drop the connection; the subscription needs it until it is released.
    GDBusConnection *bus = G_DBUS_CONNECTION(g_object_ref(m_bus));
    GMainContext *context = g_main_context_new();
    g_main_context_push_thread_default(context);
    const guint subscription = g_dbus_connection_signal_subscribe(
        bus, nullptr, promptInterface, "Completed", prompt, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection *, const gchar *, const gchar *, const gchar *, const gchar *, GVariant *parameters,
            gpointer data) {
            auto *state = static_cast<Wait *>(data);
            gboolean dismissed = TRUE;
            if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(bv)")))
                g_variant_get_child(parameters, 0, "b", &dismissed);
            state->completed = true;
            state->dismissed = dismissed;
        },
        &wait, [](gpointer data) { static_cast<Wait *>(data)->subscriptionReleased = true; });

    Error error;
    KeychainResult result = done;
    if (call(prompt, promptInterface, "Prompt", g_variant_new("(s)", ""), nullptr, error)) {
        GSource *timer = g_timeout_source_new(m_promptLimit);
        g_source_set_callback(
            timer,
            [](gpointer data) {
                static_cast<Wait *>(data)->timedOut = true;
                return G_SOURCE_REMOVE;
            },
            &wait, nullptr);
        g_source_attach(timer, context);
        while (!wait.completed && !wait.timedOut)
            g_main_context_iteration(context, TRUE);
        g_source_destroy(timer);
        g_source_unref(timer);
        if (!wait.completed) {
            qCWarning(lcKeychain, "the keyring prompt got no answer in time; dismissing it");
            call(prompt, promptInterface, "Dismiss", nullptr, nullptr, error);
        }
        if (!wait.completed || wait.dismissed)
            result = {Outcome::Cancelled,
                wait.completed ? QStringLiteral("the keyring prompt was dismissed")
                               : QStringLiteral("the keyring prompt got no answer in time")};
    } else {
        result = failure("showing the keyring prompt", error);
    }

    g_dbus_connection_signal_unsubscribe(bus, subscription);
    while (!wait.subscriptionReleased)
        g_main_context_iteration(context, TRUE);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    g_object_unref(bus);
    return result;
}

SecretServiceKeychain::SecretServiceKeychain(std::chrono::milliseconds callLimit, std::chrono::milliseconds promptLimit)
    : m_connection(std::make_unique<Connection>(callLimit, promptLimit))
{
}

SecretServiceKeychain::~SecretServiceKeychain() = default;

KeychainResult SecretServiceKeychain::prepare()
{
    return m_connection->open();
}

Keychain::CopyResult SecretServiceKeychain::copyMatching(const QString &service, const QString &account)
{
    if (KeychainResult opened = m_connection->open(); opened.outcome != Outcome::Done)
        return {opened.outcome, std::nullopt, std::move(opened.error)};
    Connection::Matches matches = m_connection->search(service, account);
    if (matches.result.outcome != Outcome::Done)
        return {matches.result.outcome, std::nullopt, std::move(matches.result.error)};
    if (matches.unlocked.empty())
        return matches.anyLocked ? CopyResult {Outcome::Locked, std::nullopt, lockedItem()}
                                 : CopyResult {Outcome::NotFound, std::nullopt, {}};
    return m_connection->secretOf(matches.unlocked.front());
}

KeychainResult SecretServiceKeychain::deleteItem(const QString &service, const QString &account)
{
    if (KeychainResult opened = m_connection->open(); opened.outcome != Outcome::Done)
        return opened;
    const Connection::Matches matches = m_connection->search(service, account);
    if (matches.result.outcome != Outcome::Done)
        return matches.result;
    if (matches.unlocked.empty())
        return matches.anyLocked ? KeychainResult {Outcome::Locked, lockedItem()}
                                 : KeychainResult {Outcome::NotFound, {}};
    for (const std::string &item : matches.unlocked) {
        if (KeychainResult removed = m_connection->remove(item); removed.outcome != Outcome::Done)
            return removed;
    }
    // Items in a locked collection stay; the caller learns that not everything is gone.
    return matches.anyLocked ? KeychainResult {Outcome::Locked, lockedItem()} : done;
}

KeychainResult SecretServiceKeychain::add(const QString &service, const QString &account, const QByteArray &data)
{
    if (KeychainResult opened = m_connection->open(); opened.outcome != Outcome::Done)
        return opened;
    const Connection::Matches matches = m_connection->search(service, account);
    if (matches.result.outcome != Outcome::Done)
        return matches.result;
    if (!matches.unlocked.empty())
        return {
            Outcome::AlreadyExists, QStringLiteral("the keyring already holds an item for this service and account")};
    if (matches.anyLocked)
        return {Outcome::Locked, lockedItem()};
    return m_connection->create(service, account, data);
}

} // namespace korvalt::platform
