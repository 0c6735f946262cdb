#include "app/Updater.h"

#include "app/NetworkSession.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace korvalt {

Q_LOGGING_CATEGORY(lcUpdates, KORVALT_APP_ID ".Updates")

namespace {

constexpr int feedTimeoutMs = 60'000;

bool isLoopbackHost(const QString &host)
{
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

} // namespace

Updater::Updater(const QUrl &feed, const QString &currentVersion, UpdatePresenter &presenter,
    QNetworkAccessManager *session, QObject *parent)
    : QObject(parent)
    , m_feed(feed)
    , m_currentVersion(currentVersion)
    , m_presenter(presenter)
    , m_session(session ? session : &sharedNetworkSession())
{
    m_backgroundTimer.setInterval(backgroundIntervalMs);
    connect(&m_backgroundTimer, &QTimer::timeout, this, [this] { check(false); });
}

bool Updater::isAllowedFeedAddress(const QUrl &feed)
{
    if (!feed.isValid() || feed.host().isEmpty())
        return false;
    return feed.scheme() == QLatin1String("https")
        || (feed.scheme() == QLatin1String("http") && isLoopbackHost(feed.host()));
}

void Updater::start()
{
    check(false);
    m_backgroundTimer.start();
}

void Updater::checkForUpdates()
{
    check(true);
}

void Updater::check(bool userInitiated)
{
    if (m_reply) {
        // One request at a time; a user asking during a quiet check still gets the answer.
        m_userInitiated = m_userInitiated || userInitiated;
        return;
    }
    m_userInitiated = userInitiated;
    if (!isAllowedFeedAddress(m_feed)) {
        qCWarning(
            lcUpdates, "Update feed refused, it must be an HTTPS address: %s", qPrintable(m_feed.toDisplayString()));
        report(Outcome::failed, std::nullopt);
        return;
    }

    QNetworkRequest request(m_feed);
    request.setTransferTimeout(feedTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_session->get(request);
    // A feed is a few kilobytes; stop reading anything that is not one.
    connect(m_reply, &QNetworkReply::downloadProgress, m_reply, [reply = m_reply](qint64 received, qint64) {
        if (received > maximumFeedBytes)
            reply->abort();
    });
    connect(m_reply, &QNetworkReply::finished, this, &Updater::finishCheck);
}

void Updater::finishCheck()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();

    if (reply->error() != QNetworkReply::NoError) {
        qCWarning(lcUpdates, "Update check failed: %s", qPrintable(reply->errorString()));
        report(Outcome::failed, std::nullopt);
        return;
    }
    if (reply->bytesAvailable() > maximumFeedBytes) {
        qCWarning(lcUpdates, "Update feed is larger than %lld bytes: %s", maximumFeedBytes,
            qPrintable(m_feed.toDisplayString()));
        report(Outcome::failed, std::nullopt);
        return;
    }
    const std::optional<AppcastItem> newest = newestAppcastItem(reply->readAll());
    if (!newest) {
        qCWarning(lcUpdates, "Update feed holds no readable release: %s", qPrintable(m_feed.toDisplayString()));
        report(Outcome::failed, std::nullopt);
        return;
    }
    report(
        compareVersions(newest->version, m_currentVersion) > 0 ? Outcome::updateAvailable : Outcome::upToDate, newest);
}

void Updater::report(Outcome outcome, const std::optional<AppcastItem> &release)
{
    const bool userInitiated = std::exchange(m_userInitiated, false);
    switch (outcome) {
    case Outcome::updateAvailable:
        m_presenter.showUpdateAvailable(*release);
        break;
    case Outcome::upToDate:
        if (userInitiated)
            m_presenter.showUpToDate();
        break;
    case Outcome::failed:
        if (userInitiated)
            m_presenter.showCheckFailed();
        break;
    }
    emit checkFinished(outcome);
}

} // namespace korvalt
