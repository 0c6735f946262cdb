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

using namespace KeychainStatus;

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

std::int32_t remoteErrorStatus(const GError *error)
{
    gchar *name = g_dbus_error_get_remote_error(error);
    const std::string remote = name ? name : "";
    g_free(name);
    if (remote == "org.freedesktop.Secret.Error.IsLocked")
        return interactionNotAllowed;
    if (remote == "org.freedesktop.Secret.Error.NoSuchObject")
        return itemNotFound;
    if (remote == "org.freedesktop.DBus.Error.ServiceUnknown" || remote == "org.freedesktop.DBus.Error.NameHasNoOwner")
        return notAvailable;
    return ioError;
}

std::int32_t statusFor(const GError *error)
{
    if (error->domain == SECRET_ERROR) {
        switch (error->code) {
        case SECRET_ERROR_IS_LOCKED:
            return interactionNotAllowed;
        case SECRET_ERROR_NO_SUCH_OBJECT:
            return itemNotFound;
        default:
            return internalError;
        }
    }
    if (g_dbus_error_is_remote_error(error))
        return remoteErrorStatus(error);
    if (error->domain == G_DBUS_ERROR
        && (error->code == G_DBUS_ERROR_SERVICE_UNKNOWN || error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER))
        return notAvailable;
    if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR)
        return ioError;
    return internalError;
}

GVariant *attributesFor(const QString &service, const QString &account)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&builder, "{ss}", "service", qUtf8Printable(service));
    g_variant_builder_add(&builder, "{ss}", "account", qUtf8Printable(account));
    return g_variant_builder_end(&builder);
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
        std::int32_t status = success;
        std::vector<std::string> unlocked;
        bool anyLocked = false;
    };

    std::int32_t open();
    Matches search(const QString &service, const QString &account);
    CopyResult secretOf(const std::string &item);
    std::int32_t create(const QString &service, const QString &account, const QByteArray &data);
    std::int32_t remove(const std::string &item);

private:
    Variant call(const char *path, const char *interface, const char *method, GVariant *arguments,
        const char *replyType, Error &error);
    std::int32_t failure(const char *what, const Error &error);
    std::int32_t defaultCollection(std::string &path);
    std::int32_t perform(const char *prompt);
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

std::int32_t SecretServiceKeychain::Connection::failure(const char *what, const Error &error)
{
    const std::int32_t status = statusFor(error.get());
    qCWarning(lcKeychain, "%s failed: %s", what, error.get()->message);
    if (status == notAvailable || status == ioError || status == internalError)
        reset();
    return status;
}

Variant SecretServiceKeychain::Connection::call(const char *path, const char *interface, const char *method,
    GVariant *arguments, const char *replyType, Error &error)
{
    return Variant(g_dbus_connection_call_sync(m_bus, busName, path, interface, method, arguments,
        replyType ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NONE, m_callLimit, nullptr, error.out()));
}

std::int32_t SecretServiceKeychain::Connection::open()
{
    if (m_service)
        return success;
    reset();
    Error error;
    m_bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out());
    if (!m_bus) {
        qCWarning(lcKeychain, "connecting to the session bus failed: %s", error.get()->message);
        return notAvailable;
    }
    // A bounded first call: it finds a missing keyring quickly and starts an activatable one.
    if (!call(servicePath, "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr, error))
        return failure("reaching the Secret Service", error);
    m_service
        = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, error.out());
    if (!m_service)
        return failure("opening a Secret Service session", error);
    g_dbus_proxy_set_default_timeout(G_DBUS_PROXY(m_service), m_callLimit);
    return success;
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
    if (!reply)
        return {failure("reading the secret", error), std::nullopt};
    const Variant encoded(g_variant_get_child_value(reply.get(), 0));
    SecretValue *value = secret_service_decode_dbus_secret(m_service, encoded.get());
    if (!value) {
        qCWarning(lcKeychain, "the keyring answered a secret that cannot be decoded");
        return {internalError, std::nullopt};
    }
    gsize length = 0;
    const gchar *bytes = secret_value_get(value, &length);
    QByteArray data(bytes, qsizetype(length));
    secret_value_unref(value);
    return {success, std::move(data)};
}

std::int32_t SecretServiceKeychain::Connection::defaultCollection(std::string &path)
{
    Error error;
    const Variant alias
        = call(servicePath, serviceInterface, "ReadAlias", g_variant_new("(s)", "default"), "(o)", error);
    if (!alias)
        return failure("finding the default keyring", error);
    const char *collection = nullptr;
    g_variant_get(alias.get(), "(&o)", &collection);
    if (!isObject(collection))
        return noDefaultKeychain;
    path = collection;

    const Variant locked = call(collection, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", collectionInterface, "Locked"), "(v)", error);
    if (!locked)
        return failure("reading the default keyring's lock state", error);
    const Variant value(g_variant_get_child_value(locked.get(), 0));
    const Variant flag(g_variant_get_variant(value.get()));
    if (!g_variant_is_of_type(flag.get(), G_VARIANT_TYPE_BOOLEAN) || g_variant_get_boolean(flag.get()))
        return interactionNotAllowed;
    return success;
}

std::int32_t SecretServiceKeychain::Connection::create(
    const QString &service, const QString &account, const QByteArray &data)
{
    std::string collection;
    if (const std::int32_t status = defaultCollection(collection); status != success)
        return status;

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
    return isObject(prompt) ? perform(prompt) : success;
}

std::int32_t SecretServiceKeychain::Connection::remove(const std::string &item)
{
    Error error;
    const Variant reply = call(item.c_str(), itemInterface, "Delete", nullptr, "(o)", error);
    if (!reply)
        return failure("deleting the secret", error);
    const char *prompt = nullptr;
    g_variant_get(reply.get(), "(&o)", &prompt);
    return isObject(prompt) ? perform(prompt) : success;
}

// Shows a keyring prompt and waits, in a private main context, for its answer or the limit.
std::int32_t SecretServiceKeychain::Connection::perform(const char *prompt)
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
    std::int32_t status = success;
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
        status = wait.completed && !wait.dismissed ? success : userCanceled;
    } else {
        status = failure("showing the keyring prompt", error);
    }

    g_dbus_connection_signal_unsubscribe(bus, subscription);
    while (!wait.subscriptionReleased)
        g_main_context_iteration(context, TRUE);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    g_object_unref(bus);
    return status;
}

SecretServiceKeychain::SecretServiceKeychain(std::chrono::milliseconds callLimit, std::chrono::milliseconds promptLimit)
    : m_connection(std::make_unique<Connection>(callLimit, promptLimit))
{
}

SecretServiceKeychain::~SecretServiceKeychain() = default;

std::int32_t SecretServiceKeychain::prepare()
{
    return m_connection->open();
}

Keychain::CopyResult SecretServiceKeychain::copyMatching(const QString &service, const QString &account)
{
    if (const std::int32_t status = m_connection->open(); status != success)
        return {status, std::nullopt};
    const Connection::Matches matches = m_connection->search(service, account);
    if (matches.status != success)
        return {matches.status, std::nullopt};
    if (matches.unlocked.empty())
        return {matches.anyLocked ? interactionNotAllowed : itemNotFound, std::nullopt};
    return m_connection->secretOf(matches.unlocked.front());
}

std::int32_t SecretServiceKeychain::deleteItem(const QString &service, const QString &account)
{
    if (const std::int32_t status = m_connection->open(); status != success)
        return status;
    const Connection::Matches matches = m_connection->search(service, account);
    if (matches.status != success)
        return matches.status;
    if (matches.unlocked.empty())
        return matches.anyLocked ? interactionNotAllowed : itemNotFound;
    for (const std::string &item : matches.unlocked) {
        if (const std::int32_t status = m_connection->remove(item); status != success)
            return status;
    }
    // Items in a locked collection stay; the caller learns that not everything is gone.
    return matches.anyLocked ? interactionNotAllowed : success;
}

std::int32_t SecretServiceKeychain::add(const QString &service, const QString &account, const QByteArray &data)
{
    if (const std::int32_t status = m_connection->open(); status != success)
        return status;
    const Connection::Matches matches = m_connection->search(service, account);
    if (matches.status != success)
        return matches.status;
    if (!matches.unlocked.empty())
        return duplicateItem;
    if (matches.anyLocked)
        return interactionNotAllowed;
    return m_connection->create(service, account, data);
}

} // namespace korvalt::platform
