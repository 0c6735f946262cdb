#pragma once

#include "platform/linux/CloudKitWebService.h"

#include <QObject>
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
class CloudSignIn : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QUrl &url)> openURL;
        // A line for the user.
        std::function<void(const QString &line)> tell;
    };

    inline static const QString argument = QStringLiteral("--sign-in-cloud");

    CloudSignIn(platform::CloudKitWebConfiguration configuration, platform::Keychain &keychain,
        QNetworkAccessManager &session, QUrl callback, Hooks hooks, QObject *parent = nullptr);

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
    void listenForCallback();
    void serveCallback(QTcpSocket *socket);
    void check(const QString &token);
    void finish(int exitCode, const QString &line);

    platform::CloudKitWebService m_service;
    QUrl m_callback;
    Hooks m_hooks;
    QTcpServer m_listener;
    bool m_checking = false;
    bool m_done = false;
};

} // namespace korvalt
