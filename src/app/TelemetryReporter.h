#pragma once

#include <QLocale>
#include <QMap>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace korvalt {

// Sends one usage event per launch to the maker's usage service, fire and forget.
class TelemetryReporter {
public:
    // The build's usage service base address; empty unless the build configures one.
    static QUrl configuredBaseAddress();

    // The device identifier is made on the very first use and kept in the settings forever.
    explicit TelemetryReporter(
        const QUrl &baseAddress, QNetworkAccessManager *session = nullptr, const QLocale &locale = QLocale());

    QUrl apiURL() const { return m_apiURL; }
    QString deviceId() const { return m_deviceId; }
    // "v1/telemetry" under the base address; empty when no usable base address is configured.
    QUrl eventAddress() const;

    // Starts the request and returns at once; the answer, or a failure, is never looked at.
    void send(const QString &event, const QMap<QString, QString> &metadata = {}) const;

private:
    QUrl m_apiURL;
    QString m_deviceId;
    QNetworkAccessManager *m_session;
    QLocale m_locale;
};

} // namespace korvalt
