#include "app/TelemetryReporter.h"

#include "app/NetworkSession.h"
#include "core/AppInfo.h"
#include "core/SettingsSchema.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>
#include <QUuid>

namespace korvalt {

namespace {

constexpr int requestTimeoutMs = 60'000;

QUrl withFinalSlash(const QUrl &address)
{
    const QString text = address.toString(QUrl::FullyEncoded);
    return text.endsWith(QLatin1Char('/')) ? address : QUrl(text + QLatin1Char('/'), QUrl::StrictMode);
}

QString storedOrNewDeviceId()
{
    const std::optional<QString> stored = readStoredSetting(schema::deviceId());
    if (stored && !stored->isEmpty())
        return *stored;
    QString made = QUuid::createUuid().toString(QUuid::WithoutBraces);
    storeSetting(schema::deviceId(), made);
    return made;
}

QString osVersion()
{
    QString pretty = QSysInfo::prettyProductName();
    if (!pretty.isEmpty() && !pretty.startsWith(QLatin1String("unknown"), Qt::CaseInsensitive))
        return pretty;
    return QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
}

QString languageCode(const QLocale &locale)
{
    const QLocale::Language language = locale.language();
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return QStringLiteral("en");
    return QLocale::languageToCode(language);
}

QString countryCode(const QLocale &locale)
{
    const QLocale::Territory territory = locale.territory();
    if (territory == QLocale::AnyTerritory)
        return QStringLiteral("US");
    return QLocale::territoryToCode(territory);
}

} // namespace

QUrl TelemetryReporter::configuredBaseAddress()
{
    return QUrl(QStringLiteral(KORVALT_TELEMETRY_BASE_URL), QUrl::StrictMode);
}

TelemetryReporter::TelemetryReporter(const QUrl &baseAddress, QNetworkAccessManager *session, const QLocale &locale)
    : m_apiURL(withFinalSlash(baseAddress))
    , m_deviceId(storedOrNewDeviceId())
    , m_session(session ? session : &sharedNetworkSession())
    , m_locale(locale)
{
}

QUrl TelemetryReporter::eventAddress() const
{
    // An empty build setting is the normal "not configured" case; so is anything but a web address.
    const QString scheme = m_apiURL.scheme();
    if (!m_apiURL.isValid() || m_apiURL.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return {};
    return m_apiURL.resolved(QUrl(QStringLiteral("v1/telemetry")));
}

void TelemetryReporter::send(const QString &event, const QMap<QString, QString> &metadata) const
{
    const QUrl address = eventAddress();
    if (address.isEmpty())
        return;

    QJsonObject metadataObject;
    for (auto it = metadata.begin(); it != metadata.end(); ++it)
        metadataObject.insert(it.key(), it.value());
    const QJsonObject body {
        {QStringLiteral("deviceId"), m_deviceId},
        {QStringLiteral("event"), event},
        {QStringLiteral("metadata"), metadataObject},
        {QStringLiteral("osVersion"), osVersion()},
        {QStringLiteral("appVersion"), appVersionString()},
        {QStringLiteral("language"), languageCode(m_locale)},
        {QStringLiteral("country"), countryCode(m_locale)},
    };

    QNetworkRequest request(address);
    request.setTransferTimeout(requestTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = m_session->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

} // namespace korvalt
