#pragma once

#include "app/Appcast.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;

namespace korvalt {

// What the updater tells the user; the application shows dialogs, tests record the calls.
class UpdatePresenter {
public:
    virtual ~UpdatePresenter() = default;
    virtual void showUpdateAvailable(const AppcastItem &release) = 0;
    // Only answers to a check the user asked for; background checks stay silent unless there is news.
    virtual void showUpToDate() = 0;
    virtual void showCheckFailed() = 0;
};

// Reads the update feed, compares its newest release with this build and tells the user about a
// newer one. It downloads and runs nothing: the user gets the release's page to open.
class Updater : public QObject {
    Q_OBJECT

public:
    enum class Outcome { updateAvailable, upToDate, failed };
    Q_ENUM(Outcome)

    static constexpr int backgroundIntervalMs = 24 * 60 * 60 * 1000;
    static constexpr qint64 maximumFeedBytes = qint64 {1024} * 1024;

    Updater(const QUrl &feed, const QString &currentVersion, UpdatePresenter &presenter,
        QNetworkAccessManager *session = nullptr, QObject *parent = nullptr);

    // A quiet check now and then once a day.
    void start();
    void checkForUpdates();
    bool isChecking() const { return m_reply != nullptr; }

    // Only HTTPS feeds are read; plain HTTP only on the loopback interface, where tests serve one.
    static bool isAllowedFeedAddress(const QUrl &feed);

signals:
    void checkFinished(korvalt::Updater::Outcome outcome);

private:
    void check(bool userInitiated);
    void finishCheck();
    void report(Outcome outcome, const std::optional<AppcastItem> &release);

    QUrl m_feed;
    QString m_currentVersion;
    UpdatePresenter &m_presenter;
    QNetworkAccessManager *m_session;
    QTimer m_backgroundTimer;
    QPointer<QNetworkReply> m_reply;
    bool m_userInitiated = false;
};

} // namespace korvalt
