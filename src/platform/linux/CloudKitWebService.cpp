#include "platform/linux/CloudKitWebService.h"

#include "core/AppInfo.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#include <array>

namespace korvalt::platform {
namespace {

struct ServerErrorMapping {
    const char *serverErrorCode;
    int httpStatus;
    int code;
};

// The service's error codes (the "serverErrorCode" of an answer, with the HTTP status it comes
// with) and the cloud error each one is reported as. EXISTS, "the resource you attempted to
// create already exists", is the only one that means "already there": it becomes code 15, which
// the start of sync counts as success for the zone and the subscription.
constexpr std::array<ServerErrorMapping, 14> serverErrors = {{
    {"ACCESS_DENIED", 403, CloudErrorCode::permissionFailure},
    {"ATOMIC_ERROR", 400, CloudErrorCode::batchRequestFailed},
    {"AUTHENTICATION_FAILED", 401, CloudErrorCode::notAuthenticated},
    {"AUTHENTICATION_REQUIRED", 421, CloudErrorCode::notAuthenticated},
    {"BAD_REQUEST", 400, CloudErrorCode::invalidArguments},
    {"CONFLICT", 409, CloudErrorCode::serverRecordChanged},
    {"EXISTS", 409, CloudErrorCode::serverRejectedRequest},
    {"INTERNAL_ERROR", 500, CloudErrorCode::internalError},
    {"NOT_FOUND", 404, CloudErrorCode::unknownItem},
    {"QUOTA_EXCEEDED", 413, CloudErrorCode::quotaExceeded},
    {"THROTTLED", 429, CloudErrorCode::requestRateLimited},
    {"TRY_AGAIN_LATER", 503, CloudErrorCode::serviceUnavailable},
    {"VALIDATING_REFERENCE_ERROR", 412, CloudErrorCode::referenceViolation},
    {"ZONE_NOT_FOUND", 404, CloudErrorCode::zoneNotFound},
}};

CloudError serverError(const QString &serverErrorCode, int httpStatus, const QString &reason)
{
    int code = CloudErrorCode::internalError;
    bool known = false;
    for (const ServerErrorMapping &mapping : serverErrors) {
        if (serverErrorCode == QLatin1String(mapping.serverErrorCode)) {
            code = mapping.code;
            known = true;
            break;
        }
    }
    // An answer without a code of the table is judged by its HTTP status; 409 stays a conflict,
    // since only the EXISTS code says the resource is there.
    for (const ServerErrorMapping &mapping : serverErrors) {
        if (known)
            break;
        if (mapping.httpStatus == httpStatus && qstrcmp(mapping.serverErrorCode, "EXISTS") != 0) {
            code = mapping.code;
            break;
        }
    }
    const QString name = serverErrorCode.isEmpty() ? QStringLiteral("HTTP %1").arg(httpStatus)
                                                   : CloudKitWebService::printable(serverErrorCode);
    const QString why = CloudKitWebService::printable(reason);
    return {code,
        why.isEmpty() ? QStringLiteral("The cloud service refused the request (%1).").arg(name)
                      : QStringLiteral("The cloud service refused the request (%1): %2").arg(name, why)};
}

CloudError transportError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::UnknownProxyError:
        return {CloudErrorCode::networkFailure, QStringLiteral("The secure connection to the cloud service failed.")};
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return {CloudErrorCode::networkFailure, QStringLiteral("The cloud service could not be reached.")};
    case QNetworkReply::RemoteHostClosedError:
        return {CloudErrorCode::networkFailure, QStringLiteral("The cloud service closed the connection.")};
    default:
        return {CloudErrorCode::networkFailure,
            QStringLiteral("The connection to the cloud service failed (network error %1).").arg(int(error))};
    }
}

bool isLoopbackHost(const QString &host)
{
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

// A failure of the connection itself, also one that cuts an answer short after its head;
// the errors past these stand for the HTTP status the answer carries.
bool isConnectionFailure(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError;
}

CloudKitWebService::DownloadFailure lastingFailure(const QString &description)
{
    return {{CloudErrorCode::networkFailure, description}, false};
}

} // namespace

// What one reply has brought so far, and why it was ended early.
struct CloudKitWebService::Transfer {
    QByteArray bytes;
    std::optional<DownloadFailure> abortReason;
};

bool isAllowedCloudAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    return url.scheme() == QLatin1String("https")
        || (url.scheme() == QLatin1String("http") && isLoopbackHost(url.host()));
}

WebAuthTokenStore::WebAuthTokenStore(Keychain &keychain)
    : m_keychain(keychain)
{
}

WebAuthTokenStore::Loaded WebAuthTokenStore::load() const
{
    const Keychain::CopyResult copied = m_keychain.copyMatching(appIdentifier(), account);
    Loaded loaded {{copied.outcome, copied.error}, {}};
    if (copied.outcome == KeychainOutcome::Found && copied.data)
        loaded.token = QString::fromUtf8(*copied.data);
    if (copied.outcome == KeychainOutcome::Found && loaded.token.isEmpty())
        loaded.result = {KeychainOutcome::NotFound, {}};
    return loaded;
}

KeychainResult WebAuthTokenStore::replace(const QString &token) const
{
    KeychainResult removed = m_keychain.deleteItem(appIdentifier(), account);
    if (removed.outcome != KeychainOutcome::Done && removed.outcome != KeychainOutcome::NotFound)
        return removed;
    return m_keychain.add(appIdentifier(), account, token.toUtf8());
}

CloudKitWebService::CloudKitWebService(CloudKitWebConfiguration configuration, Keychain &keychain,
    QNetworkAccessManager &session, Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
    , m_tokens(keychain)
    , m_session(session)
    , m_scheduler(scheduler)
{
}

CloudKitWebService::~CloudKitWebService()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

QString CloudKitWebService::printable(const QString &text)
{
    constexpr qsizetype longestText = 200;
    QString shown = text.left(longestText);
    for (QChar &c : shown) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    }
    return shown.trimmed();
}

CloudError CloudKitWebService::malformedAnswer(const QString &what)
{
    return {
        CloudErrorCode::internalError, QStringLiteral("The cloud service's answer could not be read: %1.").arg(what)};
}

QUrl CloudKitWebService::serviceURL(const QString &database, const QString &subpath, Authentication authentication,
    const std::optional<QString> &webAuthToken, const Parameters &parameters,
    std::optional<CloudError> &keychainError) const
{
    QUrl url = m_configuration.endpoint;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path
        + QStringLiteral("/database/1/%1/%2/%3/%4")
              .arg(m_configuration.containerIdentifier, m_configuration.environment, database, subpath));
    QUrlQuery query;
    query.addQueryItem(
        QStringLiteral("ckAPIToken"), QString::fromLatin1(QUrl::toPercentEncoding(m_configuration.apiToken)));
    if (authentication == Authentication::signedInUser) {
        QString token = webAuthToken.value_or(QString());
        if (!webAuthToken) {
            const WebAuthTokenStore::Loaded loaded = m_tokens.load();
            if (loaded.result.outcome != KeychainOutcome::Found) {
                keychainError = CloudError {CloudErrorCode::notAuthenticated,
                    loaded.result.outcome == KeychainOutcome::NotFound
                        ? QStringLiteral("No one is signed in to the cloud service on this computer.")
                        : QStringLiteral("The cloud sign-in could not be read from the keyring (%1).")
                              .arg(loaded.result.error)};
                return {};
            }
            token = loaded.token;
        }
        query.addQueryItem(QStringLiteral("ckWebAuthToken"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
    }
    for (const auto &[name, value] : parameters)
        query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(query);
    return url;
}

void CloudKitWebService::request(const QString &database, const QString &subpath,
    const std::optional<QJsonObject> &body, Authentication authentication, ResponseHandler handler,
    std::optional<QString> webAuthToken, Parameters parameters)
{
    Job job;
    // The address is made when the request starts, with the token the previous answer left.
    job.makeURL = [this, database, subpath, authentication, webAuthToken = std::move(webAuthToken),
                      parameters = std::move(parameters)](std::optional<CloudError> &error) {
        return serviceURL(database, subpath, authentication, webAuthToken, parameters, error);
    };
    if (body)
        job.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    job.limit = m_configuration.maxResponseBytes;
    job.finished = [this, handler = std::move(handler)](
                       int status, const QByteArray &bytes, const std::optional<DownloadFailure> &failure) {
        finishRequest(status, bytes, failure ? std::optional(failure->error) : std::nullopt, handler);
    };
    enqueue(std::move(job));
}

void CloudKitWebService::download(const QUrl &url, DownloadHandler handler)
{
    Job job;
    job.makeURL = [url](std::optional<CloudError> &error) {
        if (!isAllowedCloudAddress(url))
            error = CloudError {CloudErrorCode::networkFailure,
                QStringLiteral("A record's file has an address that is not HTTPS; it was not downloaded.")};
        return url;
    };
    job.limit = m_configuration.maxAssetBytes;
    job.followRedirects = true;
    job.finished = [handler = std::move(handler)](
                       int status, const QByteArray &bytes, const std::optional<DownloadFailure> &failure) {
        if (failure) {
            handler(nullptr, &*failure);
        } else if (status != 200) {
            DownloadFailure failed
                = lastingFailure(QStringLiteral("The download of a record's file failed (HTTP %1).").arg(status));
            failed.passing = status >= 500 && status <= 599;
            handler(nullptr, &failed);
        } else {
            handler(&bytes, nullptr);
        }
    };
    enqueue(std::move(job));
}

void CloudKitWebService::enqueue(Job job)
{
    m_queue.push_back(std::move(job));
    if (!m_busy)
        startNext();
}

void CloudKitWebService::startNext()
{
    if (m_queue.empty()) {
        m_busy = false;
        return;
    }
    m_busy = true;
    auto job = std::make_shared<Job>(std::move(m_queue.front()));
    m_queue.pop_front();
    std::optional<CloudError> addressError;
    const QUrl url = job->makeURL(addressError);
    if (addressError) {
        // Never inside the caller: the answer arrives from the event loop, like every other.
        QTimer::singleShot(
            0, this, [this, job, failure = DownloadFailure {*addressError, false}] { finishJob(job, 0, {}, failure); });
        return;
    }
    send(job, url, 0);
}

void CloudKitWebService::finishJob(const std::shared_ptr<Job> &job, int httpStatus, const QByteArray &bytes,
    const std::optional<DownloadFailure> &failure)
{
    // The handler may end this service.
    const QPointer self(this);
    job->finished(httpStatus, bytes, failure);
    if (self)
        startNext();
}

void CloudKitWebService::send(const std::shared_ptr<Job> &job, const QUrl &url, int redirects)
{
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", "Korvalt");
    // Qt follows no redirect by itself: a download's are judged one by one, the service's own end the request.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (job->body)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = job->body ? m_session.post(request, *job->body) : m_session.get(request);
    m_reply = reply;

    auto transfer = std::make_shared<Transfer>();
    watch(reply, job->limit, transfer);
    connect(reply, &QNetworkReply::finished, this, [this, reply, transfer, job, redirects] {
        reply->deleteLater();
        if (transfer->abortReason) {
            finishJob(job, 0, {}, transfer->abortReason);
            return;
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid() || isConnectionFailure(reply->error())) {
            finishJob(job, 0, {}, DownloadFailure {transportError(reply->error()), true});
            return;
        }
        const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (job->followRedirects && target.isValid()) {
            follow(job, reply->url().resolved(target.toUrl()), redirects + 1);
            return;
        }
        transfer->bytes += reply->readAll();
        finishJob(job, status.toInt(), transfer->bytes, std::nullopt);
    });
}

void CloudKitWebService::follow(const std::shared_ptr<Job> &job, const QUrl &url, int redirects)
{
    if (redirects > redirectLimit)
        finishJob(job, 0, {},
            lastingFailure(QStringLiteral("The download of a record's file was redirected too many times.")));
    else if (!isAllowedCloudAddress(url))
        finishJob(job, 0, {},
            lastingFailure(QStringLiteral(
                "A record's file was redirected to an address that is not HTTPS; it was not downloaded.")));
    else
        send(job, url, redirects);
}

// Ends the reply early at its deadline or over its size cap.
void CloudKitWebService::watch(QNetworkReply *reply, qint64 limit, const std::shared_ptr<Transfer> &transfer)
{
    const auto end = [reply, transfer](DownloadFailure reason) {
        transfer->abortReason = std::move(reason);
        reply->abort();
    };
    m_scheduler.runAfter(m_configuration.requestTimeoutMs / 1000.0, [reply = QPointer(reply), end] {
        if (reply && !reply->isFinished())
            end({{CloudErrorCode::networkFailure, QStringLiteral("The cloud service did not answer in time.")}, true});
    });
    const auto tooLarge = [end] {
        end(lastingFailure(QStringLiteral("The cloud service's answer is larger than this program accepts.")));
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit, tooLarge] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit)
            tooLarge();
    });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer, limit, tooLarge] {
        if (transfer->abortReason)
            return;
        if (transfer->bytes.size() + reply->bytesAvailable() > limit) {
            tooLarge();
            return;
        }
        transfer->bytes += reply->readAll();
    });
}

void CloudKitWebService::finishRequest(int httpStatus, const QByteArray &bytes,
    const std::optional<CloudError> &transportError, const ResponseHandler &handler)
{
    Response response;
    response.httpStatus = httpStatus;
    if (transportError) {
        response.error = transportError;
        handler(response);
        return;
    }
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    const bool isObject = parseError.error == QJsonParseError::NoError && document.isObject();
    if (isObject)
        response.body = document.object();
    // The service hands out the sign-in token for the next request with its answer.
    const QJsonValue renewed = response.body.value(QStringLiteral("ckWebAuthToken"));
    if (renewed.isString() && !renewed.toString().isEmpty())
        m_tokens.replace(renewed.toString());

    if (httpStatus == 200 && !isObject)
        response.error = malformedAnswer(QStringLiteral("not a JSON object"));
    else if (httpStatus != 200)
        response.error = serverError(response.body.value(QStringLiteral("serverErrorCode")).toString(), httpStatus,
            response.body.value(QStringLiteral("reason")).toString());
    handler(response);
}

CloudError CloudKitWebService::itemError(const QJsonObject &item)
{
    return serverError(
        item.value(QStringLiteral("serverErrorCode")).toString(), 0, item.value(QStringLiteral("reason")).toString());
}

} // namespace korvalt::platform
