#include "app/TelemetryReporter.h"
#include "core/AppInfo.h"
#include "core/SettingsSchema.h"

#include "support/EventLoop.h"
#include "support/IsolatedSettings.h"
#include "support/LocalHttpServer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

using namespace korvalt;

namespace {

class TelemetryTest : public ::testing::Test {
protected:
    // Sends one event and answers the request the server saw.
    test::LocalHttpServer::Request sendOne(const QString &basePath, const QLocale &locale = QLocale())
    {
        TelemetryReporter reporter(server.url(basePath), &session, locale);
        reporter.send(QStringLiteral("app_open"));
        EXPECT_TRUE(test::processEventsUntil([&] { return !server.requests().empty(); }));
        return server.requests().empty() ? test::LocalHttpServer::Request {} : server.requests().back();
    }

    test::IsolatedSettings settings;
    test::LocalHttpServer server;
    QNetworkAccessManager session;
};

QJsonObject bodyOf(const test::LocalHttpServer::Request &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

TEST_F(TelemetryTest, PostsTheEventToV1TelemetryUnderTheBaseWithOrWithoutFinalSlash)
{
    for (const QString &base : {QStringLiteral("/api"), QStringLiteral("/api/")}) {
        const auto request = sendOne(base);
        EXPECT_EQ(request.method, "POST") << qPrintable(base);
        EXPECT_EQ(request.path, "/api/v1/telemetry") << qPrintable(base);
        EXPECT_EQ(request.headers.value("content-type"), "application/json");
        EXPECT_TRUE(TelemetryReporter(server.url(base), &session).apiURL().toString().endsWith(QLatin1Char('/')));
    }
}

TEST_F(TelemetryTest, BodyCarriesTheSevenMembers)
{
    const QJsonObject body = bodyOf(sendOne(QStringLiteral("/api"), QLocale(QLocale::Portuguese, QLocale::Brazil)));
    EXPECT_EQ(
        body.keys(), (QStringList {"appVersion", "country", "deviceId", "event", "language", "metadata", "osVersion"}));
    EXPECT_EQ(body.value("event").toString(), QStringLiteral("app_open"));
    EXPECT_TRUE(body.value("metadata").isObject());
    EXPECT_TRUE(body.value("metadata").toObject().isEmpty());
    EXPECT_FALSE(body.value("osVersion").toString().isEmpty());
    EXPECT_EQ(body.value("appVersion").toString(), appVersionString());
    EXPECT_EQ(body.value("language").toString(), QStringLiteral("pt"));
    EXPECT_EQ(body.value("country").toString(), QStringLiteral("BR"));
    EXPECT_EQ(
        body.value("deviceId").toString(), QSettings().value(QStringLiteral(KORVALT_APP_ID ".deviceId")).toString());
}

TEST_F(TelemetryTest, LocaleWithoutLanguageOrRegionFallsBackToEnglishAndUS)
{
    const QJsonObject body = bodyOf(sendOne(QStringLiteral("/api/"), QLocale::c()));
    EXPECT_EQ(body.value("language").toString(), QStringLiteral("en"));
    EXPECT_EQ(body.value("country").toString(), QStringLiteral("US"));
}

TEST_F(TelemetryTest, MetadataIsSentAsTextMembers)
{
    TelemetryReporter reporter(server.url(QStringLiteral("/api")), &session);
    reporter.send(QStringLiteral("custom"), {{QStringLiteral("source"), QStringLiteral("menu")}});
    ASSERT_TRUE(test::processEventsUntil([&] { return !server.requests().empty(); }));
    const QJsonObject metadata = bodyOf(server.requests().back()).value("metadata").toObject();
    EXPECT_EQ(metadata, (QJsonObject {{"source", "menu"}}));
}

TEST_F(TelemetryTest, DeviceIdentifierIsMadeOnceAndKept)
{
    QSettings().remove(QStringLiteral(KORVALT_APP_ID ".deviceId"));
    const QString first = TelemetryReporter(QUrl(), &session).deviceId();
    static const QRegularExpression uuid(QStringLiteral("^[0-9a-fA-F]{8}(-[0-9a-fA-F]{4}){3}-[0-9a-fA-F]{12}$"));
    EXPECT_TRUE(uuid.match(first).hasMatch()) << qPrintable(first);
    EXPECT_EQ(schema::deviceId().name(), appIdentifier() + QStringLiteral(".deviceId"));
    EXPECT_EQ(QSettings().value(QStringLiteral(KORVALT_APP_ID ".deviceId")).toString(), first);
    EXPECT_EQ(TelemetryReporter(QUrl(), &session).deviceId(), first);
}

TEST_F(TelemetryTest, NoUsableBaseAddressSendsNothing)
{
    for (const QString &base :
        {QString(), QStringLiteral("not a url"), QStringLiteral("/api"), QStringLiteral("ftp://127.0.0.1/api")}) {
        const TelemetryReporter reporter {QUrl(base), &session};
        EXPECT_TRUE(reporter.eventAddress().isEmpty()) << qPrintable(base);
        reporter.send(QStringLiteral("app_open"));
    }
    test::drainMainQueue();
    EXPECT_TRUE(server.requests().empty());
}
