#include "app/CloudSignIn.h"

#include "core/AppInfo.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QUrlQuery>

#include <array>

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

QString randomState()
{
    std::array<quint32, 4> words {};
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words.data()), qsizetype(sizeof(words)))
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Takes as long for every value of the same length, so the listener's answers time nothing.
bool sameSecret(const QString &given, const QString &expected)
{
    if (given.size() != expected.size())
        return false;
    char16_t difference = 0;
    for (qsizetype i = 0; i < given.size(); ++i)
        difference |= given[i].unicode() ^ expected[i].unicode();
    return difference == 0;
}

void writeAnswer(QTcpSocket *socket, int status, const QByteArray &page)
{
    const QByteArray reason = status == 200 ? "OK"
        : status == 400                     ? "Bad Request"
        : status == 403                     ? "Forbidden"
        : status == 404                     ? "Not Found"
        : status == 503                     ? "Service Unavailable"
                                            : "Internal Server Error";
    socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
        + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + QByteArray::number(page.size())
        + "\r\nConnection: close\r\n\r\n" + page);
    socket->disconnectFromHost();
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
    QNetworkAccessManager &session, QUrl callback, Hooks hooks, Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_service(std::move(configuration), keychain, session, scheduler)
    , m_callback(std::move(callback))
    , m_hooks(std::move(hooks))
    , m_scheduler(scheduler)
    , m_state(randomState())
{
}

void CloudSignIn::start()
{
    if (isLoopbackHTTP(m_callback) && !listenForCallback()) {
        finish(1,
            QStringLiteral("The sign-in callback address %1 is in use by another program. The sign-in page was not "
                           "opened, since your browser would hand your sign-in to that program; close it and try "
                           "again.")
                .arg(m_callback.toString()));
        return;
    }
    // Asked without a user, the service answers with the address of its sign-in page.
    m_service.request(QStringLiteral("public"), QStringLiteral("users/caller"), std::nullopt,
        CloudKitWebService::Authentication::apiTokenOnly,
        [this](const CloudKitWebService::Response &response) { openSignInPage(response); }, std::nullopt,
        {{stateParameter, m_state}});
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
    restartAnswerTimeLimit();
}

bool CloudSignIn::listenForCallback()
{
    if (!m_listener.listen(QHostAddress(m_callback.host() == QLatin1String("localhost") ? QStringLiteral("127.0.0.1")
                                                                                        : m_callback.host()),
            quint16(m_callback.port())))
        return false;
    connect(&m_listener, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_listener.nextPendingConnection())
            serveCallback(socket);
    });
    return true;
}

QUrl CloudSignIn::callbackAddress() const
{
    return m_listener.isListening() ? m_callback : QUrl();
}

void CloudSignIn::serveCallback(QTcpSocket *socket)
{
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // A connection that holds the listener without asking anything is dropped.
    auto asked = std::make_shared<bool>(false);
    m_scheduler.runAfter(requestTimeLimit, [socket = QPointer(socket), asked] {
        if (socket && !*asked)
            socket->abort();
    });
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, asked, head = QByteArray()]() mutable {
        constexpr qsizetype longestHead = 16LL * 1024;
        if (*asked)
            return;
        head += socket->readAll();
        if (head.size() > longestHead) {
            socket->abort();
            return;
        }
        if (!head.contains("\r\n\r\n"))
            return;
        *asked = true;
        takeCallback(socket, head);
    });
}

void CloudSignIn::takeCallback(QTcpSocket *socket, const QByteArray &head)
{
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QUrl target = m_callback.resolved(QUrl(QString::fromLatin1(requestLine.value(1))));
    if (requestLine.value(0) != "GET" || target.path() != m_callback.path()) {
        writeAnswer(socket, 404, QByteArrayLiteral("Not found."));
        return;
    }
    const QString token = queryToken(target);
    if (token.isEmpty()) {
        writeAnswer(socket, 400, QByteArrayLiteral("No sign-in token in this address."));
        return;
    }
    if (!sameSecret(QUrlQuery(target).queryItemValue(stateParameter, QUrl::FullyDecoded), m_state)) {
        writeAnswer(socket, 400,
            QByteArrayLiteral("This address does not belong to the sign-in under way, so its token was not used. If "
                              "your browser shows it after you signed in, copy it from the address bar and paste it "
                              "at the terminal."));
        m_hooks.tell(QStringLiteral("A sign-in address that does not belong to this sign-in reached the callback; its "
                                    "token was not used. If your browser shows it, paste it here:"));
        return;
    }
    if (m_checking || m_done) {
        writeAnswer(socket, 503, QByteArrayLiteral("A sign-in is being checked; see the terminal."));
        return;
    }
    m_checkedCallback = socket;
    check(token);
}

void CloudSignIn::answerCallback(int status, const QByteArray &page)
{
    if (m_checkedCallback)
        writeAnswer(m_checkedCallback, status, page);
    m_checkedCallback = nullptr;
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
    ++m_answerTimeLimitRun;
    m_service.request(
        QStringLiteral("public"), QStringLiteral("users/caller"), std::nullopt,
        CloudKitWebService::Authentication::signedInUser,
        [this, token](const CloudKitWebService::Response &response) { checked(token, response); }, token);
}

void CloudSignIn::checked(const QString &token, const CloudKitWebService::Response &response)
{
    m_checking = false;
    if (response.error) {
        answerCallback(403, QByteArrayLiteral("The cloud service did not accept this sign-in; see the terminal."));
        m_hooks.tell(QStringLiteral("The cloud service did not accept this sign-in: %1")
                         .arg(response.error->localizedDescription));
        m_hooks.tell(QStringLiteral("Paste another address or token, or press Ctrl+C to stop:"));
        restartAnswerTimeLimit();
        return;
    }
    // The answer may already have handed out the token for the next request; that one is kept.
    const bool renewed = response.body.value(QStringLiteral("ckWebAuthToken")).isString();
    const platform::KeychainResult kept
        = renewed ? platform::KeychainResult {platform::KeychainOutcome::Done, {}} : m_service.tokens().replace(token);
    if (kept.outcome != platform::KeychainOutcome::Done) {
        answerCallback(500, QByteArrayLiteral("The sign-in could not be kept; see the terminal."));
        finish(1, QStringLiteral("The sign-in could not be kept in the keyring (%1).").arg(kept.error));
        return;
    }
    answerCallback(200, QByteArrayLiteral("Signed in. You can close this window."));
    finish(0, QStringLiteral("Signed in: cloud sync can now download this account's history."));
}

void CloudSignIn::restartAnswerTimeLimit()
{
    m_scheduler.runAfter(answerTimeLimit, [self = QPointer(this), run = ++m_answerTimeLimitRun] {
        if (self && self->m_answerTimeLimitRun == run)
            self->finish(1,
                QStringLiteral("No sign-in arrived within %1 minutes; the sign-in has stopped. Run korvalt %2 to "
                               "try again.")
                    .arg(int(answerTimeLimit / 60))
                    .arg(argument));
    });
}

void CloudSignIn::finish(int exitCode, const QString &line)
{
    if (m_done)
        return;
    m_done = true;
    ++m_answerTimeLimitRun;
    m_listener.close();
    m_hooks.tell(line);
    emit finished(exitCode);
}

} // namespace korvalt
