#pragma once

#include "core/Scheduler.h"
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
#include <memory>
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
        KeychainResult result; // Found with a token, else what stood in the way
        QString token;
    };
    Loaded load() const;
    // Replaces the stored token; answers how the keyring took it.
    KeychainResult replace(const QString &token) const;

private:
    Keychain &m_keychain;
};

// Requests to the cloud web service, one at a time: the service hands out a new sign-in token
// with an answer and the next request must use it. Each request has a deadline and each answer
// and download a size cap; a download follows a few redirects, each to an allowed address only.
// Request addresses carry the tokens, so neither an address nor Qt's own error text (which
// quotes it) ever reaches an error description or the log.
class CloudKitWebService : public QObject {
    Q_OBJECT
public:
    struct Response {
        int httpStatus = 0;
        QJsonObject body;
        std::optional<CloudError> error;
    };
    // Why a download failed. A passing failure (a time-out, a dropped connection, a server fault)
    // may not happen again; any other (a refusal, a file over the size cap, an address or a
    // redirect that is not allowed) will.
    struct DownloadFailure {
        CloudError error;
        bool passing = false;
    };
    using ResponseHandler = std::function<void(const Response &response)>;
    using DownloadHandler = std::function<void(const QByteArray *bytes, const DownloadFailure *failure)>;

    // The most redirects one download follows.
    static constexpr int redirectLimit = 3;

    enum class Authentication { apiTokenOnly, signedInUser };

    // The scheduler times each request's deadline.
    CloudKitWebService(CloudKitWebConfiguration configuration, Keychain &keychain, QNetworkAccessManager &session,
        Scheduler &scheduler = Scheduler::main(), QObject *parent = nullptr);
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

    // A text of the service's, cut short and without control characters, fit for one log line.
    static QString printable(const QString &text);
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
        // An HTTP status and the bytes, or the failure that left no answer.
        std::function<void(int httpStatus, const QByteArray &bytes, const std::optional<DownloadFailure> &failure)>
            finished;
    };
    struct Transfer;

    void enqueue(Job job);
    void startNext();
    void finishJob(const std::shared_ptr<Job> &job, int httpStatus, const QByteArray &bytes,
        const std::optional<DownloadFailure> &failure);
    // One request of the job; a redirect of a download sends the next.
    void send(const std::shared_ptr<Job> &job, const QUrl &url, int redirects);
    void follow(const std::shared_ptr<Job> &job, const QUrl &url, int redirects);
    QUrl serviceURL(const QString &database, const QString &subpath, Authentication authentication,
        const std::optional<QString> &webAuthToken, const Parameters &parameters,
        std::optional<CloudError> &keychainError) const;
    void watch(QNetworkReply *reply, qint64 limit, const std::shared_ptr<Transfer> &transfer);
    void finishRequest(int httpStatus, const QByteArray &bytes, const std::optional<CloudError> &transportError,
        const ResponseHandler &handler);

    CloudKitWebConfiguration m_configuration;
    WebAuthTokenStore m_tokens;
    QNetworkAccessManager &m_session;
    Scheduler &m_scheduler;
    std::deque<Job> m_queue;
    bool m_busy = false;
    // The reply under way; the shared session outlives this object, so it is ended here.
    QPointer<QNetworkReply> m_reply;
};

} // namespace korvalt::platform
