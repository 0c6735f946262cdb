#include "app/CloudSignIn.h"

#include "core/AppInfo.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QUrlQuery>

namespace korvalt {
namespace {

using platform::CloudKitWebService;

const QStringList tokenParameters {QStringLiteral("ckWebAuthToken"), QStringLiteral("ckSession")};

QString queryToken(const QUrl &url)
{
    const QUrlQuery query(url);
    for (const QString &name : tokenParameters) {
        QString value = query.queryItemValue(name, QUrl::FullyDecoded);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

bool isLoopbackHTTP(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("http") && url.port() > 0
        && (url.host() == QLatin1String("localhost") || QHostAddress(url.host()).isLoopback());
}

} // namespace

std::optional<platform::CloudKitWebConfiguration> configuredCloud(const QProcessEnvironment &environment)
{
    platform::CloudKitWebConfiguration configuration;
    configuration.apiToken = QStringLiteral(KORVALT_CLOUDKIT_API_TOKEN);
    configuration.containerIdentifier = QStringLiteral(KORVALT_CLOUDKIT_CONTAINER);
    if (configuration.containerIdentifier.isEmpty())
        configuration.containerIdentifier = QStringLiteral("iCloud.") + appIdentifier();
    configuration.endpoint = QUrl(QStringLiteral(KORVALT_CLOUDKIT_ENDPOINT));
    const QUrl override(environment.value(QStringLiteral("KORVALT_CLOUDKIT_ENDPOINT")));
    if (override.isValid()
        && (override.host() == QLatin1String("localhost") || QHostAddress(override.host()).isLoopback()))
        configuration.endpoint = override;
    if (configuration.apiToken.isEmpty() || !platform::isAllowedCloudAddress(configuration.endpoint))
        return std::nullopt;
    return configuration;
}

CloudSignIn::CloudSignIn(platform::CloudKitWebConfiguration configuration, platform::Keychain &keychain,
    QNetworkAccessManager &session, QUrl callback, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_service(std::move(configuration), keychain, session)
    , m_callback(std::move(callback))
    , m_hooks(std::move(hooks))
{
}

void CloudSignIn::start()
{
    listenForCallback();
    // Asked without a user, the service answers with the address of its sign-in page.
    m_service.request(QStringLiteral("public"), QStringLiteral("users/caller"), std::nullopt,
        CloudKitWebService::Authentication::apiTokenOnly,
        [this](const CloudKitWebService::Response &response) { openSignInPage(response); });
}

void CloudSignIn::openSignInPage(const CloudKitWebService::Response &response)
{
    const QUrl page(response.body.value(QStringLiteral("redirectURL")).toString());
    if (!page.isValid() || page.scheme() != QLatin1String("https")) {
        finish(1,
            response.error ? QStringLiteral("The cloud service offered no sign-in page: %1")
                                 .arg(response.error->localizedDescription)
                           : QStringLiteral("The cloud service offered no sign-in page."));
        return;
    }
    m_hooks.tell(QStringLiteral("Opening the sign-in page in your browser: %1").arg(page.toString()));
    if (m_hooks.openURL)
        m_hooks.openURL(page);
    m_hooks.tell(m_listener.isListening()
            ? QStringLiteral("Sign in there; this program receives the token by itself. You can also paste the "
                             "address the browser ends on, or the token, here:")
            : QStringLiteral("Sign in there, then paste the address the browser ends on, or the token, here:"));
}

void CloudSignIn::listenForCallback()
{
    if (!isLoopbackHTTP(m_callback))
        return;
    if (!m_listener.listen(QHostAddress(m_callback.host() == QLatin1String("localhost") ? QStringLiteral("127.0.0.1")
                                                                                        : m_callback.host()),
            quint16(m_callback.port()))) {
        m_hooks.tell(QStringLiteral("The sign-in callback address %1 is in use; paste the token instead.")
                         .arg(m_callback.toString()));
        return;
    }
    connect(&m_listener, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_listener.nextPendingConnection())
            serveCallback(socket);
    });
}

QUrl CloudSignIn::callbackAddress() const
{
    return m_listener.isListening() ? m_callback : QUrl();
}

void CloudSignIn::serveCallback(QTcpSocket *socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head = QByteArray()]() mutable {
        constexpr qsizetype longestHead = 16LL * 1024;
        head += socket->readAll();
        if (head.size() > longestHead) {
            socket->abort();
            return;
        }
        if (!head.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        const QUrl target = QUrl(QString::fromLatin1(requestLine.value(1)));
        const QString token = requestLine.value(0) == "GET" && target.path() == m_callback.path()
            ? queryToken(m_callback.resolved(target))
            : QString();
        const QByteArray page = token.isEmpty() ? QByteArrayLiteral("No sign-in token in this address.")
                                                : QByteArrayLiteral("Signed in. You can close this window.");
        socket->write(QByteArrayLiteral("HTTP/1.1 ") + (token.isEmpty() ? "400 Bad Request" : "200 OK")
            + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + QByteArray::number(page.size())
            + "\r\nConnection: close\r\n\r\n" + page);
        socket->disconnectFromHost();
        if (!token.isEmpty())
            check(token);
    });
}

QString CloudSignIn::tokenFromText(const QString &text)
{
    QString trimmed = text.trimmed();
    const QUrl url(trimmed);
    if (url.isValid() && !url.scheme().isEmpty() && url.hasQuery())
        return queryToken(url);
    return trimmed;
}

void CloudSignIn::submitPasted(const QString &line)
{
    const QString token = tokenFromText(line);
    if (token.isEmpty()) {
        m_hooks.tell(QStringLiteral("No token in that line; paste the address the browser ends on, or the token:"));
        return;
    }
    check(token);
}

void CloudSignIn::check(const QString &token)
{
    if (m_done)
        return;
    if (m_checking) {
        m_hooks.tell(QStringLiteral("A sign-in is being checked; wait for its answer."));
        return;
    }
    m_checking = true;
    m_service.request(
        QStringLiteral("public"), QStringLiteral("users/caller"), std::nullopt,
        CloudKitWebService::Authentication::signedInUser,
        [this, token](const CloudKitWebService::Response &response) {
            m_checking = false;
            if (response.error) {
                m_hooks.tell(QStringLiteral("The cloud service did not accept this sign-in: %1")
                                 .arg(response.error->localizedDescription));
                m_hooks.tell(QStringLiteral("Paste another address or token, or press Ctrl+C to stop:"));
                return;
            }
            // The answer may already have handed out the token for the next request; that one is kept.
            const bool renewed = response.body.value(QStringLiteral("ckWebAuthToken")).isString();
            const std::int32_t status = renewed ? platform::KeychainStatus::success : m_service.tokens().replace(token);
            if (status != platform::KeychainStatus::success)
                finish(1, QStringLiteral("The sign-in could not be kept in the keyring (status %1).").arg(status));
            else
                finish(0, QStringLiteral("Signed in: cloud sync can now download this account's history."));
        },
        token);
}

void CloudSignIn::finish(int exitCode, const QString &line)
{
    if (m_done)
        return;
    m_done = true;
    m_listener.close();
    m_hooks.tell(line);
    emit finished(exitCode);
}

} // namespace korvalt
