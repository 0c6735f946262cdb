#pragma once

#include "core/Scheduler.h"
#include "platform/linux/CloudKitWebService.h"

#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <optional>

namespace korvalt {

// The build's cloud container settings; none when the build has no API token, which turns the
// cloud off. The environment's "KORVALT_CLOUDKIT_ENDPOINT" replaces the service address only
// with a loopback one, for tests: the sign-in token never goes anywhere else.
std::optional<platform::CloudKitWebConfiguration> configuredCloud(const QProcessEnvironment &environment);

// `korvalt --sign-in-cloud`: the stand-in for the system's account on a desktop that has none.
// Opens the service's sign-in page in the browser and takes the web token the page hands back,
// by a redirect to the loopback callback address when the build has one, else pasted at the
// prompt (a whole callback address or the token alone). The token is checked with the account
// request and kept in the keyring; it is never printed or logged.
// Any local program can reach the callback address, so the listener takes a token only from a
// redirect that carries back the random value sent with this sign-in's request; a redirect
// without it is left to the user to paste. With the callback port taken by another program the
// sign-in stops before the page opens: that program would receive the user's token.
class CloudSignIn : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QUrl &url)> openURL;
        // A line for the user.
        std::function<void(const QString &line)> tell;
    };

    inline static const QString argument = QStringLiteral("--sign-in-cloud");
    // The query parameter of the sign-in request whose value the redirect must carry back.
    inline static const QString stateParameter = QStringLiteral("state");
    // How long the sign-in waits for a token, from the page's opening or the last refused token.
    static constexpr double answerTimeLimit = 5 * 60.0;
    // How long a callback connection may take to send its request.
    static constexpr double requestTimeLimit = 5.0;

    // The scheduler times both limits and the service requests' deadlines.
    CloudSignIn(platform::CloudKitWebConfiguration configuration, platform::Keychain &keychain,
        QNetworkAccessManager &session, QUrl callback, Hooks hooks, Scheduler &scheduler = Scheduler::main(),
        QObject *parent = nullptr);

    void start();
    // A line the user pasted.
    void submitPasted(const QString &line);
    // The loopback address the redirect reaches; empty until listening.
    QUrl callbackAddress() const;

    // The token in a pasted line: the "ckWebAuthToken" (or "ckSession") of an address, or the line.
    static QString tokenFromText(const QString &text);

signals:
    // 0 once a checked token is stored; non-zero when sign-in failed.
    void finished(int exitCode);

private:
    void openSignInPage(const platform::CloudKitWebService::Response &response);
    bool listenForCallback();
    void serveCallback(QTcpSocket *socket);
    void takeCallback(QTcpSocket *socket, const QByteArray &head);
    void answerCallback(int status, const QByteArray &page);
    void check(const QString &token);
    void checked(const QString &token, const platform::CloudKitWebService::Response &response);
    void restartAnswerTimeLimit();
    void finish(int exitCode, const QString &line);

    platform::CloudKitWebService m_service;
    QUrl m_callback;
    Hooks m_hooks;
    Scheduler &m_scheduler;
    const QString m_state;
    QTcpServer m_listener;
    // The callback whose token is being checked; it is answered with the check's outcome.
    QPointer<QTcpSocket> m_checkedCallback;
    // Moves on whenever the answer time limit restarts, so that an earlier limit does nothing.
    quint64 m_answerTimeLimitRun = 0;
    bool m_checking = false;
    bool m_done = false;
};

} // namespace korvalt
