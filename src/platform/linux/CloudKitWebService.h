#pragma once

#include "platform/CloudDatabase.h"
#include "platform/Keychain.h"

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <deque>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace korvalt::platform {

// Where the web service of one cloud container is, and how this build may use it.
struct CloudKitWebConfiguration {
    QUrl endpoint;
    QString containerIdentifier;
    QString environment = QStringLiteral("production");
    QString apiToken;
    int requestTimeoutMs = 30'000;
    qint64 maxResponseBytes = 64LL * 1024 * 1024;
    qint64 maxAssetBytes = 64LL * 1024 * 1024;
};

// Only HTTPS addresses are used; plain HTTP only on the loopback interface, where tests serve.
bool isAllowedCloudAddress(const QUrl &url);

// The user's web sign-in token, kept in the keyring beside the history key.
class WebAuthTokenStore {
public:
    inline static const QString account = QStringLiteral("cloudkit-web-auth-token");

    explicit WebAuthTokenStore(Keychain &keychain);

    struct Loaded {
        std::int32_t status = KeychainStatus::itemNotFound;
        QString token;
    };
    Loaded load() const;
    // Replaces the stored token; answers the keychain's status.
    std::int32_t replace(const QString &token) const;

private:
    Keychain &m_keychain;
};

// Requests to the cloud web service, one at a time: the service hands out a new sign-in token
// with an answer and the next request must use it. Each request has a deadline and each answer
// and download a size cap. Request addresses carry the tokens, so neither an address nor Qt's
// own error text (which quotes it) ever reaches an error description or the log.
class CloudKitWebService : public QObject {
    Q_OBJECT
public:
    struct Response {
        int httpStatus = 0;
        QJsonObject body;
        std::optional<CloudError> error;
    };
    using ResponseHandler = std::function<void(const Response &response)>;
    using DownloadHandler = std::function<void(const std::optional<QByteArray> &bytes, const CloudError *error)>;

    enum class Authentication { apiTokenOnly, signedInUser };

    CloudKitWebService(CloudKitWebConfiguration configuration, Keychain &keychain, QNetworkAccessManager &session,
        QObject *parent = nullptr);
    ~CloudKitWebService() override;

    const CloudKitWebConfiguration &configuration() const { return m_configuration; }
    const WebAuthTokenStore &tokens() const { return m_tokens; }

    using Parameters = QList<std::pair<QString, QString>>;

    // A request to [endpoint]/database/1/[container]/[environment]/[database]/[subpath]; a body
    // makes it a POST. With `signedInUser` and no given token, the stored token goes with it.
    // The parameters join the address's query.
    void request(const QString &database, const QString &subpath, const std::optional<QJsonObject> &body,
        Authentication authentication, ResponseHandler handler, std::optional<QString> webAuthToken = std::nullopt,
        Parameters parameters = {});
    // The bytes at an address the service gave out (an asset's download address).
    void download(const QUrl &url, DownloadHandler handler);

    // The error of an answer the service could not have meant: a malformed or inconsistent body.
    static CloudError malformedAnswer(const QString &what);
    // The error of one item of an answer (a zone, a subscription, a record) that failed alone.
    static CloudError itemError(const QJsonObject &item);

private:
    struct Job {
        std::function<QUrl(std::optional<CloudError> &error)> makeURL;
        std::optional<QByteArray> body;
        qint64 limit = 0;
        bool followRedirects = false;
        std::function<void(int httpStatus, const QByteArray &bytes, const std::optional<CloudError> &error)> finished;
    };

    void enqueue(Job job);
    void startNext();
    QUrl serviceURL(const QString &database, const QString &subpath, Authentication authentication,
        const std::optional<QString> &webAuthToken, const Parameters &parameters,
        std::optional<CloudError> &keychainError) const;
    void finishRequest(int httpStatus, const QByteArray &bytes, const std::optional<CloudError> &transportError,
        const ResponseHandler &handler);

    CloudKitWebConfiguration m_configuration;
    WebAuthTokenStore m_tokens;
    QNetworkAccessManager &m_session;
    std::deque<Job> m_queue;
    bool m_busy = false;
    // The reply under way; the shared session outlives this object, so it is ended here.
    QPointer<QNetworkReply> m_reply;
};

} // namespace korvalt::platform
